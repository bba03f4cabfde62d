// `wallnote --console` on a pseudo-terminal against the door's end in the same process (or
// a door played by the test, for what a real door never sends): the door's screen shown,
// the sysop's keys reaching the door as PC keys, Ctrl-] detaching, the door's end, a second
// console taking over, a resize to too small and back, a termination signal, doors that
// vanish or send junk, and places where no door listens. Every end gives the terminal its
// modes back.
#include "host/console/linux_console_client.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "console_test_support.h"
#include "harness/temp_folder.h"
#include "host/system/linux_signals.h"
#include "host/pc_keys.h"
#include "line_test_support.h"

namespace {

using console_test::Bytes;
using console_test::RawConsole;
using host::ConsoleClient;
using host::ConsoleClientEnd;
using host::ConsoleServer;
using host::KeyCode;

constexpr const char* kTerminalType = "xterm-256color";
// The console and the door's end take turns on one thread, and each gets this much per turn. A
// long wait in one would hold up the other, which has to send what the first waits for.
constexpr std::int64_t kStepUs = 2'000;

// Each cell is two bytes, the character at the even offset and its attribute at the odd one:
// Cells('d', 0x1E) gives 'd', 0x1E, 'd', 0x1E and so on to the end of the screen.
std::array<std::uint8_t, host::kScreenBytes> Cells(char fill, std::uint8_t attribute) {
  std::array<std::uint8_t, host::kScreenBytes> cells{};
  for (std::size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = static_cast<std::uint8_t>(fill);
    cells[i + 1] = attribute;
  }
  return cells;
}

// Compares the four flag words and the control characters one by one. A memcmp of the whole struct
// would also compare padding and members that are no modes.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// Sets the size alone. The tests send SIGWINCH themselves afterwards, so they don't depend on this
// pseudo-terminal being the process's controlling terminal.
void SetSize(int fd, int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ioctl(fd, TIOCSWINSZ, &size);
}

class ConsoleClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::InstallSignalHandlers();
    // Signals are noted for the whole process. Taking them here drops one left by an earlier test,
    // which would otherwise end or resize this test's console at its first step.
    host::TakeTerminationSignal();
    host::TakeResize();
    ASSERT_GE(terminal_.slave.get(), 0) << "no pseudo-terminal";
    // With O_NONBLOCK, a read from the master returns at once when the console has drawn nothing.
    // A blocking read would stop the one thread that runs both ends. The flags already set are
    // kept.
    fcntl(terminal_.master.get(), F_SETFL, fcntl(terminal_.master.get(), F_GETFL) | O_NONBLOCK);
    // Read before a console touches the terminal: this is the state that End() compares with.
    ASSERT_EQ(tcgetattr(terminal_.slave.get(), &modes_before_), 0);
  }
  void TearDown() override {
    host::TakeTerminationSignal();
    host::TakeResize();
  }

  std::string SocketPath() const { return (folder_.path() / "console.sock").string(); }

  void Listen() {
    std::string failure;
    ASSERT_TRUE(door_.Listen(SocketPath(), failure)) << failure;
    // Gives the door a screen before a console attaches, so the first one sent already has
    // door_cells_ and the cursor at column 2, row 3.
    door_.Present(host::ScreenImage{door_cells_.data(), 2, 3, true});
  }

  // The console on the pseudo-terminal, connected to SocketPath() and on the terminal.
  void Open() {
    client_ = std::make_unique<ConsoleClient>(terminal_.slave.get(), terminal_.slave.get(), kTerminalType);
    std::string failure;
    // Connecting comes before taking the terminal, so a path where no door answers leaves the
    // terminal's modes alone.
    ASSERT_TRUE(client_->Connect(SocketPath(), failure)) << failure;
    ASSERT_TRUE(client_->OpenTerminal(failure)) << failure;
  }

  // Runs the console and the door's end by turns until `done` or the console ends; what
  // the console draws is kept in `drawn_`. False when kGiveUp passes first.
  bool RunUntil(const std::function<bool()>& done, bool serve_door = true) {
    const auto give_up = std::chrono::steady_clock::now() + console_test::kGiveUp;
    // The condition is tested before the first step, so one that already holds runs neither end.
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      const bool running = client_->Step(kStepUs);
      // Left out where the other end is a FakeDoor, a door in a child process, or a door that has
      // already finished.
      if (serve_door) console_test::Serve(door_, kStepUs);
      // Emptied in each turn, for two reasons: conditions look for text in `drawn_`, and a
      // pseudo-terminal whose buffer is full would block the console's next write. It comes before
      // the check of `running`, so what the last step drew is kept.
      drawn_ += line_test::ReadAvailable(terminal_.master.get());
      // The last step may have brought what was waited for, so the condition is asked once more.
      // If it still fails, the answer is false at once instead of after kGiveUp.
      if (!running) return done();
    }
    return true;
  }

  // Runs until the console ends; false when kGiveUp passes first.
  bool RunToEnd(bool serve_door = true) {
    return RunUntil([&] { return client_->Ended() != ConsoleClientEnd::kRunning; }, serve_door);
  }

  void Attach() {
    Listen();
    Open();
    // The welcome comes before the first screen, so being welcomed is not enough: the tests that
    // follow need the door's cells to have arrived as well.
    ASSERT_TRUE(RunUntil([&] { return client_->Welcomed() && client_->Screen().cells == door_cells_; }))
        << "the door's screen did not come";
  }

  // Ends the console and checks that the terminal has its modes back; returns the status.
  int End(std::string& message) {
    const int status = client_->End(message);
    // End() writes to the terminal too, such as the last screen left as text, so its output is
    // collected after the call.
    drawn_ += line_test::ReadAvailable(terminal_.master.get());
    termios after{};
    EXPECT_EQ(tcgetattr(terminal_.slave.get(), &after), 0);
    EXPECT_TRUE(SameModes(modes_before_, after)) << "the terminal's modes were not given back";
    return status;
  }

  // Writing to the master is typing at the keyboard: the bytes come out as input on the slave.
  // Call it once the console has the terminal, since a terminal in its usual line mode holds text
  // back until Enter and makes a signal of Ctrl-C.
  void Type(const std::string& bytes) const { ASSERT_TRUE(line_test::WriteAll(terminal_.master.get(), bytes)); }

  // Members are destroyed in reverse order: the console goes before the door, the door before the
  // terminal whose descriptors the console uses, and the folder with the socket goes last.
  testing_support::TempFolder folder_;
  line_test::PseudoTerminal terminal_;
  termios modes_before_{};
  ConsoleServer door_;
  std::array<std::uint8_t, host::kScreenBytes> door_cells_ = Cells('d', 0x1E);
  std::unique_ptr<ConsoleClient> client_;
  std::string drawn_;
};

TEST_F(ConsoleClientTest, ShowsTheDoorsScreenAsItChanges) {
  Attach();
  EXPECT_EQ(client_->Screen().cursor_column, 2);
  EXPECT_EQ(client_->Screen().cursor_row, 3);
  // A single d could be part of other output; a run of ten comes from the cells.
  EXPECT_NE(drawn_.find("dddddddddd"), std::string::npos) << "the door's cells were not drawn";
  const std::string status = "Stdio Caller    Time Left :  42";
  for (std::size_t i = 0; i < status.size(); ++i) {
    // Row 24 is the last of the 25. The text starts at column 10, so its first byte is (24 * 80 +
    // 10) * 2 = 3860. The odd bytes are left alone, so the attribute stays 0x1E.
    door_cells_[(24 * 80 + 10 + i) * 2] = static_cast<std::uint8_t>(status[i]);
  }
  door_.Present(host::ScreenImage{door_cells_.data(), 2, 3, true});
  // The part looked for has no d in it, so each of its cells differs from the d shown before.
  // "Stdio" does have one, at an unchanged cell, which a console that draws only changes may skip.
  ASSERT_TRUE(RunUntil([&] { return drawn_.find("Time Left :  42") != std::string::npos; }))
      << "the status line's change was not drawn";
  EXPECT_EQ(client_->Screen().cells, door_cells_);
}

// Keys with a character have their ASCII code and scan 0; function keys, Home and Alt-D have ASCII
// 0 and a scan code.
struct KeyCase {
  std::string name;
  std::string bytes;  // what xterm sends
  std::vector<KeyCode> keys;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

// ConsoleClientTest is already a ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ConsoleClientKeys : public ConsoleClientTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ConsoleClientKeys, ReachTheDoorAsThePcKeys) {
  const KeyCase& c = GetParam();
  Attach();
  Type(c.bytes);
  std::vector<KeyCode> taken;
  ASSERT_TRUE(RunUntil([&] {
    KeyCode key;
    while (door_.PollKey(key, console_test::NowUs())) taken.push_back(key);
    return taken.size() >= c.keys.size();
  })) << "the keys did not come";
  // The wait ends at the expected count or more, so this catches extra keys. F6 is five bytes but
  // one key: if it were split, the first key taken would be 27 and the comparison below would
  // fail.
  ASSERT_EQ(taken.size(), c.keys.size());
  for (std::size_t i = 0; i < taken.size(); ++i) {
    EXPECT_EQ(taken[i].ascii, c.keys[i].ascii) << "key " << i;
    EXPECT_EQ(taken[i].scan, c.keys[i].scan) << "key " << i;
  }
}

// "\x1b" "d" is written as two literals because a hex escape takes in all hex digits after it, and
// d is one. LoneEsc sends the byte that also begins the sequences of F6 or Home; with nothing
// after it, it has to arrive as key 27.
INSTANTIATE_TEST_SUITE_P(
    ConsoleClient, ConsoleClientKeys,
    ::testing::Values(KeyCase{"F6", "\x1b[17~", {{0, host::scan::kF6}}},
                      KeyCase{"F7", "\x1b[18~", {{0, host::scan::kF7}}},
                      KeyCase{"F9", "\x1b[20~", {{0, host::scan::kF9}}},
                      KeyCase{"F10", "\x1b[21~", {{0, host::scan::kF10}}},
                      KeyCase{"Home", "\x1bOH", {{0, host::scan::kHome}}},
                      KeyCase{"AltD", "\x1b" "d", {{0, host::scan::kAltD}}},
                      KeyCase{"TextAndEnter", "Hi!\r", {{'H', 0}, {'i', 0}, {'!', 0}, {13, 0}}},
                      KeyCase{"CtrlC", "\x03", {{3, 0}}}, KeyCase{"LoneEsc", "\x1b", {{27, 0}}},
                      KeyCase{"APaste", std::string(100, 'p'), std::vector<KeyCode>(100, KeyCode{'p', 0})}),
    [](const ::testing::TestParamInfo<KeyCase>& param) { return param.param.name; });

TEST_F(ConsoleClientTest, CtrlRightBracketDetachesAndTheDoorGoesOn) {
  Attach();
  // 0x1d is Ctrl-]. The literal is split because c is a hex digit too. The c is typed after the
  // detach key in the same write, so a console that went on reading would pass it to the door.
  Type("ab\x1d" "c");
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(client_->Ended(), ConsoleClientEnd::kDetached);
  std::string message;
  EXPECT_EQ(End(message), 0);
  EXPECT_EQ(message, "detached from the door at " + SocketPath() + "; the door goes on");
  std::vector<KeyCode> taken;
  // The console has gone, but its keys and the end of its connection may still wait in the door's
  // socket. The door is served until it has seen both.
  ASSERT_TRUE(console_test::ServeUntil(door_, [&] {
    KeyCode key;
    while (door_.PollKey(key, console_test::NowUs())) taken.push_back(key);
    return !door_.Attached() && taken.size() >= 2;
  }));
  ASSERT_EQ(taken.size(), 2u) << "the detach key or a key after it reached the door";
  EXPECT_EQ(taken[0].ascii, 'a');
  EXPECT_EQ(taken[1].ascii, 'b');
  RawConsole next;
  ASSERT_TRUE(next.Connect(SocketPath())) << "the door stopped listening";
}

TEST_F(ConsoleClientTest, TheDoorsEndEndsTheConsoleAndLeavesTheLastScreen) {
  Attach();
  const auto last = Cells('e', 0x07);
  door_.Finish(host::ScreenImage{last.data(), 0, 0, true});
  // The door has finished and is not served any more; the console has to end on what Finish() left
  // for it.
  ASSERT_TRUE(RunToEnd(false));
  EXPECT_EQ(client_->Ended(), ConsoleClientEnd::kDoorEnded);
  // The console may already have drawn the e's while it ran. After clearing, the row of 80 found
  // below can come only from End().
  drawn_.clear();
  std::string message;
  EXPECT_EQ(End(message), 0);
  EXPECT_EQ(message, "the door at " + SocketPath() + " has ended");
  EXPECT_NE(drawn_.find(std::string(80, 'e')), std::string::npos) << "the last screen did not stay as text";
}

TEST_F(ConsoleClientTest, ASecondConsoleTakesOver) {
  Attach();
  RawConsole second;
  ASSERT_TRUE(second.Connect(SocketPath()));
  // It is attaching that takes over; a connection alone leaves the attached console in place, as
  // the test of the console without a terminal shows.
  ASSERT_TRUE(second.Attach());
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(client_->Ended(), ConsoleClientEnd::kReplaced);
  std::string message;
  EXPECT_EQ(End(message), 0);
  EXPECT_EQ(message, "another console has attached to the door at " + SocketPath() + "; this one is detached");
}

TEST_F(ConsoleClientTest, ATerminalTooSmallGetsTheNoticeAndTheDoorBackWhenItGrows) {
  Attach();
  SetSize(terminal_.slave.get(), 60, 20);
  // The new size is set before the signal, so the console finds it when it looks at the terminal
  // because of the signal.
  kill(getpid(), SIGWINCH);
  ASSERT_TRUE(RunUntil([&] { return drawn_.find("needs a terminal of at least 80 x 25") != std::string::npos; }));
  EXPECT_NE(drawn_.find("60 x 20"), std::string::npos);
  // Drops the d's drawn before the resize, which would satisfy the second wait at once. 80 x 25 is
  // the smallest size that the notice accepts.
  drawn_.clear();
  SetSize(terminal_.slave.get(), 80, 25);
  kill(getpid(), SIGWINCH);
  ASSERT_TRUE(RunUntil([&] { return drawn_.find("dddddddddd") != std::string::npos; }))
      << "the door's screen did not come back";
  EXPECT_EQ(client_->Ended(), ConsoleClientEnd::kRunning);
}

TEST_F(ConsoleClientTest, ATerminationSignalEndsTheConsoleAsThatSignal) {
  Attach();
  kill(getpid(), SIGTERM);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(client_->Ended(), ConsoleClientEnd::kSignal);
  std::string message;
  // The shell's convention for a program ended by a signal: 128 + 15 = 143 for SIGTERM.
  EXPECT_EQ(End(message), 128 + SIGTERM);
  EXPECT_EQ(message, "");
}

// A door played by the test: it listens at the path and, once the console connects, sends
// `bytes` and maybe goes.
class FakeDoor {
 public:
  explicit FakeDoor(const std::string& path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // copy() writes no terminating zero; the zeroed address supplies it.
    path.copy(address.sun_path, path.size());
    // Once the socket listens, a connect succeeds before anybody accepts it. That lets a test open
    // the console first and call Answer() afterwards on the same thread. Listening() tells whether
    // this worked.
    listening_ = bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && listen(fd_, 1) == 0;
  }
  ~FakeDoor() {
    if (peer_ >= 0) close(peer_);
    close(fd_);
  }
  FakeDoor(const FakeDoor&) = delete;
  FakeDoor& operator=(const FakeDoor&) = delete;
  bool Listening() const { return listening_; }
  bool Answer(const Bytes& bytes, bool then_go) {
    // Blocks until there is a connection, so the console must have connected before. Without
    // `then_go` the peer stays open until the destructor, and the console must judge the bytes
    // themselves, not a lost connection.
    peer_ = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer_ < 0 || send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
      return false;
    }
    if (then_go) {
      close(peer_);
      // Keeps the destructor from closing the same number again, which may belong to another file
      // by then.
      peer_ = -1;
    }
    return true;
  }

 private:
  int fd_ = -1;
  int peer_ = -1;
  bool listening_ = false;
};

Bytes Welcome() { return console_test::Encoded(host::EncodeWelcome); }

Bytes Then(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The bytes are frames: the version, the type, the payload's length in two bytes with the high one
// first, then the payload. {1, 0x81, 0, 2, 132, 43} is version 1, type 0x81 and two bytes of
// payload, the columns and rows.
struct BadDoorCase {
  std::string name;
  Bytes bytes;
  bool then_goes;
  ConsoleClientEnd end;
  std::string message;  // in the sysop's message
};

void PrintTo(const BadDoorCase& c, std::ostream* out) { *out << c.name; }

class ConsoleClientBadDoor : public ConsoleClientTest, public ::testing::WithParamInterface<BadDoorCase> {};

TEST_P(ConsoleClientBadDoor, EndsTheConsoleWithAPlainReason) {
  const BadDoorCase& c = GetParam();
  FakeDoor door(SocketPath());
  ASSERT_TRUE(door.Listening());
  Open();
  ASSERT_TRUE(door.Answer(c.bytes, c.then_goes));
  ASSERT_TRUE(RunToEnd(false)) << "the console did not end";
  EXPECT_EQ(client_->Ended(), c.end);
  std::string message;
  // A door that fails gives status 1, while detaching, a replaced console and the door's proper
  // end give 0.
  EXPECT_EQ(End(message), 1);
  EXPECT_NE(message.find(c.message), std::string::npos) << message;
}

// GoneMidFrame announces 0x0FA7 = 4007 bytes and sends five. CellsPastTheScreen puts one cell at
// 0x07D0 = 2000, but 80 x 25 cells are numbered 0 to 1999. The goodbye's escape byte must come out
// as a question mark, so that a door cannot send commands to the sysop's terminal through the
// message.
INSTANTIATE_TEST_SUITE_P(
    ConsoleClient, ConsoleClientBadDoor,
    ::testing::Values(
        BadDoorCase{"GoneWithoutAWord", {}, true, ConsoleClientEnd::kDoorGone, "has gone without a goodbye"},
        BadDoorCase{"GoneMidFrame", Then(Welcome(), {1, 0x82, 0x0F, 0xA7, 0, 0, 1, 0, 0}), true,
                    ConsoleClientEnd::kDoorGone, "has gone without a goodbye (in the middle of a frame)"},
        BadDoorCase{"AnotherVersion", {3, 0x81, 0, 2, 80, 25}, false, ConsoleClientEnd::kBadFrame,
                    "sent a bad frame (console protocol version 3 (this end speaks version 1)); detached"},
        BadDoorCase{"KeysFromTheDoor", Then(Welcome(), {1, 0x02, 0, 2, 'a', 0}), false, ConsoleClientEnd::kBadFrame,
                    "unknown type 2"},
        BadDoorCase{"AScreenBeforeTheWelcome", {1, 0x82, 0, 3, 0, 0, 1}, false, ConsoleClientEnd::kBadFrame,
                    "a screen before the welcome"},
        BadDoorCase{"CellsPastTheScreen", Then(Welcome(), {1, 0x82, 0, 9, 0, 0, 1, 0x07, 0xD0, 0, 1, 'x', 7}), false,
                    ConsoleClientEnd::kBadFrame, "cells or cursor are not on the screen"},
        BadDoorCase{"AnotherScreenSize", {1, 0x81, 0, 2, 132, 43}, false, ConsoleClientEnd::kBadFrame,
                    "a screen of 132 x 43; this console shows 80 x 25"},
        BadDoorCase{"AnEscapeSequenceInTheGoodbye", Then(Welcome(), {1, 0x84, 0, 6, 9, 0x1b, '[', '2', 'J', 'x'}),
                    false, ConsoleClientEnd::kClosed, "closed the console: ?[2Jx"}),
    [](const ::testing::TestParamInfo<BadDoorCase>& param) { return param.param.name; });

TEST_F(ConsoleClientTest, WhereNoDoorListensItSaysSo) {
  struct Case {
    std::string name;
    std::function<void(const std::string& path)> make;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"NothingThere", [](const std::string&) {}, "(there is no such socket)"},
      {"AStaleSocket",
       [](const std::string& path) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         path.copy(address.sun_path, path.size());
         bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
         // Closing does not remove the file that bind made, so a socket stays behind with no
         // listener. Linux refuses a connect to it just as it does for a regular file, hence the
         // same message for both cases.
         close(fd);
       },
       "(nothing answers there: the door has ended, or it is not a socket)"},
      {"ARegularFile", [](const std::string& path) { std::ofstream(path) << "x"; },
       "(nothing answers there: the door has ended, or it is not a socket)"},
      {"APathTooLong", [](const std::string&) {}, "is too long for a Unix socket"},
  };
  for (const Case& c : cases) {
    // 200 characters do not fit in sun_path, which has 108 bytes on Linux.
    const std::string path = c.name == "APathTooLong" ? std::string(200, 'x') : (folder_.path() / c.name).string();
    c.make(path);
    ConsoleClient client(terminal_.slave.get(), terminal_.slave.get(), kTerminalType);
    std::string failure;
    EXPECT_FALSE(client.Connect(path, failure)) << c.name;
    EXPECT_NE(failure.find(c.failure), std::string::npos) << c.name << ": " << failure;
  }
  termios after{};
  ASSERT_EQ(tcgetattr(terminal_.slave.get(), &after), 0);
  EXPECT_TRUE(SameModes(modes_before_, after)) << "the terminal was touched";
}

TEST_F(ConsoleClientTest, NeedsATerminalAndWithoutOneTakesNothingFromTheConsoleAttached) {
  Listen();
  RawConsole attached;
  ASSERT_TRUE(attached.Connect(SocketPath()));
  ASSERT_TRUE(attached.Attach());
  ASSERT_TRUE(console_test::ServeUntil(door_, [&] { return door_.Attached(); }));
  {
    // -1 is no terminal. Connecting works all the same, and OpenTerminal() is where it fails; the
    // block then destroys the client, so the door sees a connection that comes and goes without
    // attaching.
    ConsoleClient client(-1, -1, kTerminalType);
    std::string failure;
    ASSERT_TRUE(client.Connect(SocketPath(), failure)) << failure;
    EXPECT_FALSE(client.OpenTerminal(failure));
    EXPECT_EQ(failure, "the console needs a terminal: standard input and output are not one");
  }
  // That nothing happens cannot be waited for, so the door gets five turns to deal with that
  // connection. A goodbye still at -1 means that none came.
  for (int round = 0; round < 5; ++round) console_test::Serve(door_, console_test::kServeStepUs);
  attached.Read();
  EXPECT_EQ(attached.goodbye, -1) << "the console without a terminal replaced the attached one";
  EXPECT_TRUE(door_.Attached());
}

// Becomes `uid` (group the same number) in a forked child; false when it cannot.
bool BecomeUser(uid_t uid) {
  // The order matters: groups and group ids are changed while the process is still root, since it
  // may not do so after giving up its user id. Real, effective and saved ids all change, so there
  // is no way back to root.
  return setgroups(0, nullptr) == 0 && setresgid(uid, uid, uid) == 0 && setresuid(uid, uid, uid) == 0;
}

// A child that plays a door of another user until the test closes its end of `ready`: a
// real door's end (`real`), or a bare socket that anybody may connect to and nobody answers.
pid_t DoorOfAnotherUser(const std::string& path, bool real, int ready[2]) {
  // Empties the output buffers before the fork; otherwise the child would have a copy of unwritten
  // text and could print it a second time.
  std::fflush(nullptr);
  const pid_t door = fork();
  if (door != 0) return door;
  close(ready[0]);  // the test's closing of its end is then the end of every reader
  // The child leaves with _exit here and below, so it never returns into the test and its
  // clean-up, which belong to the parent.
  if (!BecomeUser(console_test::kOtherUid)) _exit(2);
  ConsoleServer other;
  std::string failure;
  bool listening = false;
  if (real) {
    listening = other.Listen(path, failure);
  } else {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    // Connecting to a Unix socket needs write permission on its file, which the umask usually
    // takes from others. With 0777 the mode lets everybody in, and a refusal has to come from the
    // console itself.
    listening = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && listen(fd, 4) == 0 &&
                chmod(path.c_str(), 0777) == 0;
  }
  // One byte tells the test that the path is ready, so it need not try connecting again and again.
  const char said = listening ? 'y' : 'n';
  [[maybe_unused]] const ssize_t written = write(ready[1], &said, 1);
  bool attached = false;
  const auto give_up = std::chrono::steady_clock::now() + console_test::kGiveUp;
  // The write end of a pipe reports POLLERR once no read end is open. That is how the test's
  // close(ready[0]) ends this loop.
  pollfd hold{ready[1], POLLERR, 0};
  while (poll(&hold, 1, 0) == 0 && std::chrono::steady_clock::now() < give_up) {
    if (real) {
      console_test::Serve(other, console_test::kServeStepUs);
      // Remembered once seen, because the console may have left again before the loop ends.
      attached = attached || other.Attached();
    } else {
      // The bare socket has nothing to serve; this is a pause of 20 ms that ends early when the
      // test closes its end.
      poll(&hold, 1, 20);
    }
  }
  _exit(attached || !real ? 0 : 1);
}

// Root's console attaches to the door of any user, as the door's end lets root in.
TEST_F(ConsoleClientTest, RootsConsoleAttachesToADoorOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can run a door as another user";
  // The other user has to create the socket in this folder.
  std::filesystem::permissions(folder_.path(), std::filesystem::perms::all);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t door = DoorOfAnotherUser(SocketPath(), true, ready);
  // Leaves the child with the only write end. If it exits before it has said anything, the read
  // below gets the end of the pipe and the test fails instead of hanging.
  close(ready[1]);
  char listening = 0;
  ASSERT_EQ(read(ready[0], &listening, 1), 1);
  ASSERT_EQ(listening, 'y');
  Open();
  // The child serves the door in its own process, so door_ stays out of this.
  EXPECT_TRUE(RunUntil([&] { return client_->Welcomed(); }, false)) << "the door did not welcome root";
  std::string message;
  End(message);
  // Lets the door end, so it must come before waitpid. Its status is 0 only if it saw a console
  // attached.
  close(ready[0]);
  int status = 0;
  ASSERT_EQ(waitpid(door, &status, 0), door);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the door never had root's console attached";
}

// An ordinary user's console takes a socket of another user for no door of its own, even
// where the socket lets everybody connect: it sends it no key.
TEST_F(ConsoleClientTest, AUsersConsoleIsNotAttachedToADoorOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can run a door and a console as two other users";
  std::filesystem::permissions(folder_.path(), std::filesystem::perms::all);
  const std::string path = SocketPath();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t door = DoorOfAnotherUser(path, false, ready);
  close(ready[1]);
  char listening = 0;
  ASSERT_EQ(read(ready[0], &listening, 1), 1);
  ASSERT_EQ(listening, 'y');
  // A user who is neither root, whom a door of any user lets in, nor the one that runs the door.
  constexpr uid_t kConsoleUid = console_test::kOtherUid - 1;
  const std::string expected = "runs as another user (uid " + std::to_string(console_test::kOtherUid) + ")";
  std::fflush(nullptr);
  const pid_t console = fork();
  if (console == 0) {
    if (!BecomeUser(kConsoleUid)) _exit(2);
    // No terminal is needed, because the refusal has to come from Connect(), before the terminal
    // matters.
    ConsoleClient client(-1, -1, kTerminalType);
    std::string failure;
    if (client.Connect(path, failure)) _exit(3);
    _exit(failure.find(expected) != std::string::npos ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(console, &status, 0), console);
  // The console's child had a copy of this read end as well. It has ended by now, so this close is
  // the one that the door notices.
  close(ready[0]);
  waitpid(door, nullptr, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: it attached; 4: another reason; 2: the user could not be taken";
}

}  // namespace
