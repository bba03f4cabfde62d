// A remote caller through the door layer: the port opened at start-up from the drop file,
// output to both screens, keys from the receive ring, carrier at the start of each wait,
// output held by the caller's XOFF, a caller who vanishes, and floods of input.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "door/drop_test_support.h"
#include "door/input.h"
#include "door/output.h"
#include "door/startup.h"
#include "harness/door_test.h"
#include "machine/com_port.h"

namespace {

using namespace drop_testing;
using testing_support::DosLines;

constexpr std::int64_t kUsPerMs = 1000;
constexpr std::int64_t kUsPerSecond = 1'000'000;
constexpr double kUsPerTick = 1e6 * 65536.0 / 1193180.0;

// The colour sequences the caller receives.
const std::string kGrey = "\x1b[0;37;40m";
const std::string kYellow = "\x1b[0;1;33;40m";
const std::string kCrLf = "\r\n";
const std::string kToRow23 = "\x1b[23;1H";

// A watchdog's message as the caller receives it: row 23, yellow, an empty line, the text.
std::string WatchdogMessage(const std::string& text) {
  return kToRow23 + kYellow + kGrey + kCrLf + kYellow + text + kGrey + kCrLf + kYellow;
}

// Bytes of every value but XON, XOFF, ESC (which with the byte after it would make one key
// of two) and Ctrl-R (which draws the screen again), in a fixed order.
std::string Paste(std::size_t length) {
  std::string bytes;
  for (std::size_t n = 0; bytes.size() < length; ++n) {
    const auto byte = static_cast<char>((n * 37 + 11) % 256);
    if (byte != '\x11' && byte != '\x13' && byte != '\x1b' && byte != '\x12') bytes.push_back(byte);
  }
  return bytes;
}

class RemoteSession : public testing_support::DoorTest {
 protected:
  RemoteSession() { host.AttachLine(true); }

  // Starts the door for the DOOR.SYS caller on COM2 at 38400, with the changes to its lines.
  void StartRemote(const std::vector<LineChange>& changes = {}, const std::string& locked_bps = "0") {
    folder.Write("door.cfg", DosLines({"GAP", "bbs", "Test BBS", "unused", locked_bps}));
    folder.Write("bbs/DOOR.SYS", JoinLines(WithChanges(DoorSysLines(), changes), LineEnds::kCrLf));
    Start({"door.cfg"});
    ASSERT_FALSE(Halts([&] { door::DoorStartup(*door); })) << pc->runtime.ErrorLine();
    ASSERT_TRUE(machine->com.PortOpen);
  }
  // Everything the caller received from the byte `from` on.
  std::string SentFrom(std::size_t from) const { return line().SentText().substr(from); }
  const host::ScriptedLine& line() const { return const_cast<host::FakeHost&>(host).line(); }
  host::ScriptedLine& line() { return host.line(); }
};

struct SpeedCase {
  const char* name;
  std::string locked_bps;
  std::int32_t port_bps;
};
void PrintTo(const SpeedCase& c, std::ostream* out) { *out << c.name; }

class RemoteSpeed : public RemoteSession, public ::testing::WithParamInterface<SpeedCase> {};

// The port runs at the caller's speed or at the locked one; the status line shows the
// caller's; start-up sends the caller nothing.
TEST_P(RemoteSpeed, ThePortRunsAtTheCallersOrTheLockedSpeed) {
  StartRemote({}, GetParam().locked_bps);
  EXPECT_EQ(host.OpenedPorts(), std::vector<int>{2});
  EXPECT_EQ(line().SpeedBps(), GetParam().port_bps);
  EXPECT_TRUE(line().Dtr());
  EXPECT_TRUE(line().Rts());
  EXPECT_EQ(ScreenRow(25).substr(51, 7), "(38400)");
  EXPECT_EQ(line().SentText(), "");
}

INSTANTIATE_TEST_SUITE_P(Speeds, RemoteSpeed,
                         ::testing::Values(SpeedCase{"CallersSpeed", "0", 38400}, SpeedCase{"Locked", "19200", 19200}),
                         [](const ::testing::TestParamInfo<SpeedCase>& param) { return std::string(param.param.name); });

// No line behind the caller's port: the start ends at once through the end path, with the
// reason on the error line.
TEST_F(RemoteSession, APortWithoutALineEndsTheStartWithTheReason) {
  host.AttachLine(false);
  folder.Write("door.cfg", DosLines({"GAP", "bbs", "Test BBS", "unused", "0"}));
  folder.Write("bbs/DOOR.SYS", JoinLines(DoorSysLines(), LineEnds::kCrLf));
  Start({"door.cfg"});
  EXPECT_EQ(RunToEnd([&] { door::DoorStartup(*door); }), pc::runtime_error::kHardwareFailure);
  EXPECT_EQ(pc->runtime.ErrorLine(), "wallnote: run-time error 162 (hardware failure): no caller line behind COM2");
  EXPECT_FALSE(machine->com.PortOpen);
  EXPECT_LT(host.ElapsedUs(), kUsPerSecond);
}

TEST_F(RemoteSession, OutputGoesToBothScreensByteForByte) {
  StartRemote();
  door::DoorSetColor(*door, 12, 0);
  door::DoorWriteLine(*door, "x");
  EXPECT_EQ(line().SentText(), "\x1b[0;1;31;40m" "x" + kGrey + kCrLf + "\x1b[0;1;31;40m");
  EXPECT_EQ(ScreenRow(1).substr(0, 2), "x ");
  EXPECT_EQ(AttributeAt(1, 1), 0x0C);
}

// Every byte value comes from the caller as it was sent, and a line echoes what it takes.
TEST_F(RemoteSession, KeysComeFromTheCallerUnchanged) {
  StartRemote();
  const std::string typed = std::string("\0a\xFF\x1b", 4);
  line().ArriveAt(host.ElapsedUs() + 100 * kUsPerMs, typed);
  std::string keys;
  for (std::size_t n = 0; n < typed.size(); ++n) keys.push_back(static_cast<char>(door::DoorGetKey(*door)));
  EXPECT_EQ(keys, typed);
  pc::ShortString read;
  line().ArriveAt(host.ElapsedUs() + 100 * kUsPerMs, typed + "\r");
  const std::size_t sent_before = line().SentText().size();
  door::DoorReadLine(*door, read, 10);
  EXPECT_EQ(read.str(), typed);
  EXPECT_EQ(SentFrom(sent_before), typed + kGrey + kCrLf + kGrey);
}

// A byte reaches the waiting door as it arrives, not at the next timer tick.
TEST_F(RemoteSession, AByteReachesTheWaitingDoorAtOnce) {
  StartRemote();
  const std::int64_t arrival_us = host.ElapsedUs() + 1500 * kUsPerMs;
  line().ArriveAt(arrival_us, "k");
  EXPECT_EQ(door::DoorGetKey(*door), 'k');
  EXPECT_LT(host.ElapsedUs() - arrival_us, kUsPerMs);
}

// A paste bigger than the ring: every byte, in order, each taken without a wait.
TEST_F(RemoteSession, APasteIsTakenWholeAndWithoutWaits) {
  StartRemote();
  const std::string paste = Paste(3000);
  const std::int64_t arrival_us = host.ElapsedUs() + kUsPerMs;
  line().ArriveAt(arrival_us, paste);
  std::string keys;
  while (keys.size() < paste.size()) keys.push_back(static_cast<char>(door::DoorGetKey(*door)));
  EXPECT_EQ(keys, paste);
  // a sleep until the next tick for each byte would take minutes
  EXPECT_LT(host.ElapsedUs() - arrival_us, kUsPerSecond) << "no sleep for a byte already in the ring";
}

TEST_F(RemoteSession, TheSysopsKeyComesBeforeTheCallersByte) {
  StartRemote();
  line().ArriveAt(host.ElapsedUs(), "c");
  host.Type("s");
  EXPECT_EQ(door::DoorGetKey(*door), 's');
  EXPECT_EQ(door::DoorGetKey(*door), 'c');
}

// A caller who hangs up is found at the start of the next wait: the message, no pause,
// exit code 0, the colour reset and the port closed.
TEST_F(RemoteSession, LossOfCarrierEndsTheNextWait) {
  StartRemote();
  line().CarrierAt(host.ElapsedUs() + kUsPerMs, false);
  pc->Delay(10);
  const std::int64_t start_us = host.ElapsedUs();
  EXPECT_EQ(RunToEnd([&] { door::DoorGetKey(*door); }), 0);
  EXPECT_EQ(line().SentText(), WatchdogMessage("Loss of Carrier Detected!  Returning to BBS!") + kGrey);
  EXPECT_LT(host.ElapsedUs() - start_us, 100 * kUsPerMs);
  EXPECT_FALSE(machine->com.PortOpen);
  EXPECT_TRUE(line().Dtr());
  EXPECT_FALSE(line().Rts());
  EXPECT_EQ(ScreenRow(22).substr(0, 44), "Loss of Carrier Detected!  Returning to BBS!");
}

// A caller who hangs up in the middle of a wait is let go within a tick, with the carrier
// message, not three minutes later as an idle caller.
TEST_F(RemoteSession, LossOfCarrierDuringAWaitEndsItAtOnce) {
  StartRemote();
  const std::int64_t hang_up_us = host.ElapsedUs() + 5 * kUsPerSecond;
  line().CarrierAt(hang_up_us, false);
  EXPECT_EQ(RunToEnd([&] { door::DoorGetKey(*door); }), 0);
  EXPECT_LT(host.ElapsedUs() - hang_up_us, 100 * kUsPerMs);
  EXPECT_EQ(ScreenRow(22).substr(0, 44), "Loss of Carrier Detected!  Returning to BBS!");
}

// A caller gone in the middle of a long write while the line had stopped taking bytes: the
// write ends at once instead of waiting out every byte's budget, and the next wait ends the
// session as a loss of carrier.
TEST_F(RemoteSession, ACallerGoneMidWriteEndsPromptlyAsALossOfCarrier) {
  StartRemote();
  line().LimitOutput(100, 0);  // the caller stopped reading after 100 bytes
  line().CarrierAt(host.ElapsedUs() + 2 * kUsPerSecond, false);
  const std::int64_t start_us = host.ElapsedUs();
  EXPECT_EQ(RunToEnd([&] {
              door::DoorWrite(*door, Paste(2000));
              door::DoorGetKey(*door);
            }),
            0);
  EXPECT_LT(host.ElapsedUs() - start_us, 3 * kUsPerSecond);
  EXPECT_EQ(line().SentText(), Paste(100));
  EXPECT_NE(ScreenText(1, 23).find("Loss of Carrier Detected!"), std::string::npos);
}

// SIGTERM while the caller has stopped taking output (a full socket, CTS off): the door ends
// within a tick as the signal, without the shutdown's bytes each waiting out their budget.
TEST_F(RemoteSession, SigtermEndsADoorWhoseCallerTakesNoOutput) {
  StartRemote();
  line().LimitOutput(100, 0);
  const std::int64_t signal_us = host.ElapsedUs() + 5 * kUsPerSecond;
  host.SignalAt(signal_us, SIGTERM);
  EXPECT_EQ(RunToEnd([&] { door::DoorWrite(*door, Paste(2000)); }), 128 + SIGTERM);
  EXPECT_LT(host.ElapsedUs() - signal_us, 200 * kUsPerMs);
  EXPECT_FALSE(machine->com.PortOpen);
}

// Output held by a caller who never sends XON still ends with the caller's time, and the
// time message and the shutdown are not held.
TEST_F(RemoteSession, HeldOutputEndsWithTheCallersTime) {
  StartRemote({{19, "1"}});
  line().ArriveAt(host.ElapsedUs() + kUsPerMs, "\x13");
  pc->Delay(10);
  ASSERT_TRUE(machine->com.XoffReceived);
  EXPECT_EQ(RunToEnd([&] { door::DoorWrite(*door, "never seen"); }), 0);
  EXPECT_EQ(line().SentText(), WatchdogMessage("Sorry, your time has expired!") + kGrey);
  const std::int64_t message_us = line().Sent().front().at_us;
  EXPECT_GE(message_us, 60 * kUsPerSecond);
  EXPECT_LT(message_us, 60 * kUsPerSecond + 2 * static_cast<std::int64_t>(kUsPerTick));
  EXPECT_LT(host.ElapsedUs() - message_us, 1100 * kUsPerMs) << "the message's pause, then the end";
  EXPECT_FALSE(machine->com.PortOpen);
}

TEST_F(RemoteSession, HeldOutputEndsOnSigterm) {
  StartRemote();
  line().ArriveAt(host.ElapsedUs() + kUsPerMs, "\x13");
  pc->Delay(10);
  ASSERT_TRUE(machine->com.XoffReceived);
  host.SignalAt(30 * kUsPerSecond, SIGTERM);
  EXPECT_EQ(RunToEnd([&] { door::DoorWrite(*door, "never seen"); }), 128 + SIGTERM);
  EXPECT_EQ(line().SentText(), kGrey) << "only the shutdown's colour reset";
  EXPECT_GE(line().Sent().front().at_us, 30 * kUsPerSecond);
  EXPECT_LT(host.ElapsedUs(), 31 * kUsPerSecond);
  EXPECT_FALSE(machine->com.PortOpen);
}

// A flood of every byte value while the door writes and pauses: nothing is lost, nothing is
// stored past the ring, and the door goes on reading it in order afterwards.
TEST_F(RemoteSession, AFloodWhileTheDoorDoesNotReadIsKeptInTheLine) {
  StartRemote();
  const std::string flood = Paste(200'000);
  line().ArriveAt(host.ElapsedUs(), flood);
  door::DoorWrite(*door, Paste(3000));
  pc->Delay(2000);
  EXPECT_LT(machine->com.RxHead, machine::kRxRingBytes);
  EXPECT_GE(line().BytesNotReceived(), flood.size() - machine::kRxRingBytes - 16);
  std::string keys;
  while (keys.size() < 5000) keys.push_back(static_cast<char>(door::DoorGetKey(*door)));
  EXPECT_EQ(keys, flood.substr(0, keys.size()));
}

}  // namespace

// --- one key press is one key

struct KeyPressCase {
  const char* name;
  std::string bytes;  // arrive at once
  std::string later;  // arrive a second later, after any wait for the rest of a sequence
  std::string keys;   // what DoorGetKey returns, key by key
};
void PrintTo(const KeyPressCase& c, std::ostream* out) { *out << c.name; }

class CallerKeyPress : public RemoteSession, public ::testing::WithParamInterface<KeyPressCase> {};

TEST_P(CallerKeyPress, IsOneKey) {
  StartRemote();
  const KeyPressCase& c = GetParam();
  line().ArriveAt(host.ElapsedUs() + kUsPerMs, c.bytes);
  if (!c.later.empty()) line().ArriveAt(host.ElapsedUs() + kUsPerSecond, c.later);
  std::string keys;
  while (keys.size() < c.keys.size()) keys.push_back(static_cast<char>(door::DoorGetKey(*door)));
  EXPECT_EQ(keys, c.keys);
  EXPECT_FALSE(machine::ComCharReady(*machine)) << "every byte of the input was taken";
  EXPECT_EQ(line().SentText(), "") << "a dropped key sends nothing";
}

std::string ManyParameters(int count) {
  std::string bytes = "\x1b[";
  for (int n = 0; n < count; ++n) bytes += "1;";
  return bytes + "H";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CallerKeyPress,
    ::testing::Values(KeyPressCase{"Down", "\x1b[Bk", "", "k"}, KeyPressCase{"HomeTilde", "\x1b[1~k", "", "k"},
                      KeyPressCase{"HomeCsi", "\x1b[Hk", "", "k"}, KeyPressCase{"HomeSs3", "\x1bOHk", "", "k"},
                      KeyPressCase{"HomeSeven", "\x1b[7~k", "", "k"}, KeyPressCase{"F1Ss3", "\x1bOPk", "", "k"},
                      KeyPressCase{"F1Eleven", "\x1b[11~k", "", "k"}, KeyPressCase{"CtrlRight", "\x1b[1;5Ck", "", "k"},
                      KeyPressCase{"KeypadEnter", "\x1bOMk", "", "\rk"}, KeyPressCase{"KeypadFive", "\x1bOuk", "", "5k"},
                      KeyPressCase{"EscapeAndALetter", "\x1bxk", "", "k"},
                      KeyPressCase{"LoneEscape", "\x1b", "k", "\x1bk"},
                      KeyPressCase{"EscapeEscapeUp", "\x1b\x1b[Ak", "", "\x1bk"},
                      KeyPressCase{"EscapeThenEnter", "\x1b\r", "", "\x1b\r"},
                      KeyPressCase{"ThreeHundredParameters", ManyParameters(300) + "k", "", "k"},
                      KeyPressCase{"CsiNeverEnded", "\x1b[12;3", "k", "k"},
                      KeyPressCase{"Ss3AtTheEnd", "\x1bO", "k", "k"},
                      KeyPressCase{"CsiBrokenByEnter", "\x1b[1\r", "", "\r"},
                      KeyPressCase{"NulAfterCr", std::string("\r\0k", 3), "", std::string("\r\0k", 3)}),
    [](const ::testing::TestParamInfo<KeyPressCase>& param) { return std::string(param.param.name); });

// A lone ESC is given the wait for the rest of a sequence and no more: 3 ticks on a line of
// 2400 bits per second or more, 6 below.
TEST_F(RemoteSession, ALoneEscapeWaitsBrieflyForTheRest) {
  StartRemote();
  const std::int64_t arrival_us = host.ElapsedUs() + kUsPerMs;
  line().ArriveAt(arrival_us, "\x1b");
  EXPECT_EQ(door::DoorGetKey(*door), 0x1B);
  const double waited_ticks = static_cast<double>(host.ElapsedUs() - arrival_us) / kUsPerTick;
  EXPECT_GE(waited_ticks, 2.0);
  EXPECT_LE(waited_ticks, 4.0);
}

// An endless string from the caller does not hold the wait: the watchdogs still end it.
TEST_F(RemoteSession, AnEndlessSequenceLeavesTheWatchdogsRunning) {
  StartRemote({{19, "1"}});  // one minute allowed
  std::string flood = "\x1bP";
  flood += std::string(200'000, 'x');
  line().ArriveAt(host.ElapsedUs() + kUsPerMs, flood);
  EXPECT_EQ(RunToEnd([&] { door::DoorGetKey(*door); }), 0);
  EXPECT_NE(line().SentText().find("Sorry, your time has expired!"), std::string::npos);
}

// The caller's Ctrl-R at a key prompt draws the caller's screen again from the local one and
// goes on waiting; the local screen is unchanged.
TEST_F(RemoteSession, CtrlRDrawsTheCallersScreenAgain) {
  StartRemote();
  door::DoorSetColor(*door, 12, 0);
  door::DoorWrite(*door, "hello");
  const std::string before = ScreenRow(1);
  const std::size_t sent_before = line().SentText().size();
  line().ArriveAt(host.ElapsedUs() + kUsPerMs, "\x12k");
  EXPECT_EQ(door::DoorGetKey(*door), 'k');
  const std::string repaint = SentFrom(sent_before);
  EXPECT_EQ(repaint.substr(0, 6 + 12 + 5), "\x1b[1;1H\x1b[0;1;31;40mhello");
  EXPECT_NE(repaint.find("\x1b[23;1H"), std::string::npos);
  EXPECT_EQ(repaint.substr(repaint.size() - 6 - 12), "\x1b[1;6H\x1b[0;1;31;40m");
  EXPECT_EQ(ScreenRow(1), before);
}

// Backspace in a line: the caller's terminal is sent BS, blank, BS (its BS only moves the
// cursor), the local screen erases as before; at column 1 a bare BS, as the local screen does
// nothing there.
TEST_F(RemoteSession, BackspaceInALineErasesOnTheCallersScreen) {
  StartRemote();
  line().ArriveAt(host.ElapsedUs() + kUsPerMs, "ab\b\x7f" "c\r");
  const std::size_t sent_before = line().SentText().size();
  pc::ShortString read;
  door::DoorReadLine(*door, read, 10);
  EXPECT_EQ(read.str(), "c");
  EXPECT_EQ(SentFrom(sent_before), "ab\b \b\b \bc" + kGrey + kCrLf + kGrey);
  EXPECT_EQ(ScreenRow(1).substr(0, 3), "c  ");
}

std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A burst of Ctrl-R (a window dragged to a new size) is one repaint, and in line input the
// line goes on as it was; the keys after the burst (a lone ESC and Enter, read together) are
// kept.
TEST_F(RemoteSession, ABurstOfCtrlRInALineIsOneRepaint) {
  StartRemote();
  door::DoorWrite(*door, "> ");
  const std::size_t sent_before = line().SentText().size();
  line().ArriveAt(host.ElapsedUs() + kUsPerMs, "ab" + std::string(50, '\x12') + "\x1b\rc\r");
  pc::ShortString read;
  door::DoorReadLine(*door, read, 10);
  EXPECT_EQ(read.str(), "ab\x1b");
  const std::string sent = SentFrom(sent_before);
  EXPECT_EQ(CountOf(sent, "\x1b[1;1H"), 1u) << "one repaint";
  EXPECT_NE(sent.find("\x1b[1;5H"), std::string::npos) << "the cursor put back after the line's two characters";
  EXPECT_EQ(ScreenRow(1).substr(0, 4), "> ab");
}
