// The sysop's keys through real ncurses: each terminal's own byte sequences, written to a
// pseudo-terminal that the Linux host drives as that terminal type (its description from
// Debian's ncurses-base), come out of PollKey as the PC keys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "host/linux_host.h"

namespace {

using host::KeyCode;

// The end of a case: written once the expected keys are in, so that every key before it
// was decoded from the case's bytes alone.
constexpr char kSentinel = '\x01';
constexpr auto kKeyTimeout = std::chrono::seconds(60);  // never waited out by a passing case
constexpr std::int64_t kWaitStepUs = 50'000;

// A pseudo-terminal of 80 x 25; the host drives the slave side, the test is the terminal
// emulator on the master side.
class PseudoTerminal {
 public:
  // Any step that fails returns early and leaves slave_ at -1, which the test checks before it
  // goes on. The slave cannot be opened before grantpt and unlockpt, and O_NOCTTY keeps the pair
  // from becoming the test's controlling terminal.
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) return;
    slave_ = open(name, O_RDWR | O_NOCTTY);
    winsize size{};
    size.ws_row = host::kScreenRows;
    size.ws_col = host::kScreenColumns;
    ioctl(master_, TIOCSWINSZ, &size);
    // With the master non-blocking, DiscardOutput ends when nothing is left to read instead of
    // waiting for the host to draw more.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~PseudoTerminal() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  // The object owns both descriptors, and a copy would close them a second time.
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int Slave() const { return slave_; }
  // The bytes of a sequence go out in one write, because a terminal reader tells a lone Esc from
  // the start of a sequence by how soon the next byte follows.
  void Type(const std::string& bytes) const {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Throws away what the host drew, as a terminal emulator would show it.
  void DiscardOutput() const {
    // The room in a pseudo-terminal is limited. Unless its output is read, a host that draws a lot
    // could be held up in its writes.
    char buffer[4096];
    while (read(master_, buffer, sizeof buffer) > 0) {
    }
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// An empty `expected` is a case of its own: the sequence has to be swallowed without giving a key.
struct TerminalKeyCase {
  std::string name;
  const char* terminal_type;
  std::string bytes;  // what the terminal sends for the key
  std::vector<KeyCode> expected;
};

void PrintTo(const TerminalKeyCase& c, std::ostream* out) { *out << c.name; }

// Each key is shown as its ascii and scan in hex, so F9 is " 00:43". Comparing these texts
// compares both fields, and a failure lists the whole sequence of keys.
std::string Shown(const std::vector<KeyCode>& keys) {
  std::string text;
  for (const KeyCode& key : keys) {
    char item[16];
    std::snprintf(item, sizeof item, " %02X:%02X", key.ascii, key.scan);
    text += item;
  }
  return text.empty() ? " (none)" : text;
}

// A key without a character has ascii 0 and is known by its scan code. The character keys of these
// cases are the reverse, with scan 0, and since both fields are compared a host that filled in a
// scan code for them would fail.
KeyCode Ext(std::uint8_t scan) { return KeyCode{0, scan}; }
KeyCode Ascii(std::uint8_t ascii) { return KeyCode{ascii, 0}; }

// Keys decoded until `enough` says so or the time runs out.
template <typename Enough>
void CollectKeys(host::LinuxHost& door, const PseudoTerminal& terminal, std::vector<KeyCode>& keys, Enough enough) {
  const auto give_up = std::chrono::steady_clock::now() + kKeyTimeout;
  while (!enough() && std::chrono::steady_clock::now() < give_up) {
    // PollKey is called until it has no more after each wait, because one arrival of bytes can
    // hold several keys.
    door.WaitForInput(door.MonotonicUs() + kWaitStepUs);
    KeyCode key;
    while (door.PollKey(key)) keys.push_back(key);
    terminal.DiscardOutput();
  }
}

class TerminalKeysTest : public ::testing::TestWithParam<TerminalKeyCase> {
 protected:
  void SetUp() override { host::InstallSignalHandlers(); }
};

TEST_P(TerminalKeysTest, ComeOutAsThePcKeys) {
  const TerminalKeyCase& c = GetParam();
  PseudoTerminal terminal;
  ASSERT_GE(terminal.Slave(), 0) << "no pseudo-terminal";
  // The keys are declared outside the block so that they outlive the door, which has finished with
  // the terminal before anything is compared.
  std::vector<KeyCode> keys;
  {
    host::LinuxHost door(terminal.Slave(), terminal.Slave(), true, c.terminal_type);
    ASSERT_TRUE(door.HasTerminal()) << "ncurses does not know the terminal type " << c.terminal_type;
    terminal.DiscardOutput();
    terminal.Type(c.bytes);
    // Where no key is expected this is satisfied at once, and the sentinel follows the bytes
    // directly.
    CollectKeys(door, terminal, keys, [&] { return keys.size() >= c.expected.size(); });
    terminal.Type(std::string(1, kSentinel));
    // The wait is for the last key to be the sentinel, not for a number of keys, so a surplus key
    // that came before it stays in the list and fails the comparison.
    CollectKeys(door, terminal, keys, [&] { return !keys.empty() && keys.back().ascii == kSentinel; });
    door.Finish(host::ScreenImage{});
    terminal.DiscardOutput();
  }
  // Both checks must stop the test: back() and pop_back() need a list that is not empty, and
  // removing a last key that is not the sentinel would hide a real one.
  ASSERT_FALSE(keys.empty()) << "not even the end of the case came through";
  ASSERT_EQ(keys.back().ascii, kSentinel) << "the end of the case did not come through:" << Shown(keys);
  keys.pop_back();
  EXPECT_EQ(Shown(keys), Shown(c.expected));
}

// The keyboard BIOS's scan codes of F1-F12.
constexpr std::uint8_t kPlainF[12] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x85, 0x86};

// The place in f_keys is also the index into kPlainF, so there can be at most 12. The entries of
// `own` leave their terminal type empty, and AllCases puts in `type` when it builds the cases.
struct TerminalSequences {
  const char* type;
  const char* name;                  // for the case names
  std::vector<std::string> f_keys;   // F1-F12
  std::vector<TerminalKeyCase> own;  // further keys of this terminal: name, bytes, keys
};

std::vector<TerminalKeyCase> AllCases() {
  const std::vector<std::string> f6_to_f12 = {"\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~",
                                              "\x1b[21~", "\x1b[23~", "\x1b[24~"};
  // The list comes in by value, so each terminal extends its own copy: five sequences for F1 to F5
  // and the seven shared ones make the 12.
  const auto with_f6_to_f12 = [&](std::vector<std::string> first_five) {
    first_five.insert(first_five.end(), f6_to_f12.begin(), f6_to_f12.end());
    return first_five;
  };
  const std::vector<std::string> ss3_f1_to_f4_and_f5 = {"\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[15~"};
  // The same PC key has to come out of different bytes. Shift-F9 is ESC [20;2~ on xterm and tmux
  // but ESC [33~ on linux and rxvt, and each gives scan 5C. On rxvt, Alt-F9 is the plain F9
  // sequence with one more Esc in front.
  const std::vector<TerminalSequences> terminals = {
      {"xterm", "Xterm", with_f6_to_f12(ss3_f1_to_f4_and_f5),
       {{"ShiftF9", "", "\x1b[20;2~", {Ext(0x5C)}},
        {"CtrlF9", "", "\x1b[20;5~", {Ext(0x66)}},
        {"AltF9", "", "\x1b[20;3~", {Ext(0x70)}},
        {"CtrlShiftF1", "", "\x1b[1;6P", {}},
        {"Home", "", "\x1bOH", {Ext(0x47)}},
        {"Up", "", "\x1bOA", {Ext(0x48)}}}},
      {"tmux", "Tmux", with_f6_to_f12(ss3_f1_to_f4_and_f5),
       {{"ShiftF9", "", "\x1b[20;2~", {Ext(0x5C)}},
        {"AltF6", "", "\x1b[17;3~", {Ext(0x6D)}},
        {"Home", "", "\x1b[1~", {Ext(0x47)}},
        {"End", "", "\x1b[4~", {Ext(0x4F)}}}},
      {"linux", "Linux", with_f6_to_f12({"\x1b[[A", "\x1b[[B", "\x1b[[C", "\x1b[[D", "\x1b[[E"}),
       {{"ShiftF3", "", "\x1b[25~", {Ext(0x56)}},
        {"ShiftF9", "", "\x1b[33~", {Ext(0x5C)}},
        {"Home", "", "\x1b[1~", {Ext(0x47)}},
        {"Up", "", "\x1b[A", {Ext(0x48)}}}},
      {"rxvt", "Rxvt", with_f6_to_f12({"\x1b[11~", "\x1b[12~", "\x1b[13~", "\x1b[14~", "\x1b[15~"}),
       {{"ShiftF9", "", "\x1b[33~", {Ext(0x5C)}},
        {"ShiftF11", "", "\x1b[23$", {Ext(0x87)}},
        {"CtrlF9", "", "\x1b[20^", {Ext(0x66)}},
        {"AltF9", "", "\x1b\x1b[20~", {Ext(0x70)}},
        {"Home", "", "\x1b[7~", {Ext(0x47)}}}},
  };
  std::vector<TerminalKeyCase> cases;
  for (const TerminalSequences& terminal : terminals) {
    const std::string prefix = std::string(terminal.name) + "_";
    for (std::size_t i = 0; i < terminal.f_keys.size(); ++i) {
      // For i = 8 on xterm this makes the case Xterm_F9: the bytes ESC [20~ and the scan code
      // 0x43.
      cases.push_back({prefix + "F" + std::to_string(i + 1), terminal.type, terminal.f_keys[i], {Ext(kPlainF[i])}});
    }
    for (const TerminalKeyCase& own : terminal.own) {
      cases.push_back({prefix + own.name, terminal.type, own.bytes, own.expected});
    }
    // The literal is in two parts because "d" is a hex digit and would be read as part of the \x1b
    // escape.
    cases.push_back({prefix + "AltD", terminal.type, "\x1b" "d", {Ext(0x20)}});
    cases.push_back({prefix + "AltZ", terminal.type, "\x1b" "z", {Ext(0x2C)}});
    cases.push_back({prefix + "LoneEsc", terminal.type, "\x1b", {Ascii(27)}});
    // The unknown sequence must vanish as a whole, with none of its characters coming out as typed
    // keys, while the "x" right behind it still arrives.
    cases.push_back({prefix + "UnknownSequence", terminal.type, "\x1b[99~x", {Ascii('x')}});
    cases.push_back({prefix + "Letter", terminal.type, "a", {Ascii('a')}});
    cases.push_back({prefix + "Backspace", terminal.type, "\x7f", {Ascii(8)}});
    cases.push_back({prefix + "Enter", terminal.type, "\r", {Ascii(13)}});
  }
  return cases;
}

// The terminal's name in front keeps the case names apart, since each terminal has an F1, a
// LoneEsc and so on.
INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeysTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<TerminalKeyCase>& param) { return param.param.name; });

}  // namespace
