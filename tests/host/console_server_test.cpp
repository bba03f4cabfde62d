// The door's end of the sysop's console over real Unix sockets in a temporary folder: the
// socket made for its owner only, the paths it will not take, a stale one it replaces, the
// console's welcome, screen and keys, a second console taking over, bad frames and
// vanishing consoles ending that console alone, other users refused, a slow console given
// the latest screen, and the goodbye and the socket's removal at the end.
#include "host/console/linux_console_server.h"

#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "console_test_support.h"
#include "harness/temp_folder.h"
#include "host/system/linux_signals.h"
#include "host/pc_keys.h"

namespace {

using console_test::Bytes;
using console_test::RawConsole;
using console_test::Serve;
using console_test::ServeUntil;
using host::ConsoleFrameType;
using host::ConsoleServer;
using host::KeyCode;

// The codes a goodbye frame carries, compared with RawConsole::goodbye, which stays -1 until a
// goodbye has been read. They are written out as plain numbers, so a code changed on the wire
// fails these tests.
constexpr int kDoorEnded = 1;
constexpr int kReplaced = 2;
constexpr int kRefused = 3;
constexpr int kBadFrame = 4;

// A cell is two bytes, the character at the even index and its attribute right after it, so the
// loop steps by two. The cell at a column and row therefore starts at (row * 80 + column) * 2.
std::array<std::uint8_t, host::kScreenBytes> Cells(char fill, std::uint8_t attribute) {
  std::array<std::uint8_t, host::kScreenBytes> cells{};
  for (std::size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = static_cast<std::uint8_t>(fill);
    cells[i + 1] = attribute;
  }
  return cells;
}

// Puts several frames into one buffer, so that a single Send hands them over together and the door
// may find them in the same read.
Bytes Join(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Writes each key as "ascii:scan ", so 'a' with scan 0 becomes "97:0 ". Comparing two such texts
// checks count, order and both bytes at once, and a failure prints the keys readably.
std::string KeysText(const std::vector<KeyCode>& keys) {
  std::string text;
  for (const KeyCode& key : keys) text += std::to_string(key.ascii) + ":" + std::to_string(key.scan) + " ";
  return text;
}

class ConsoleServerTest : public ::testing::Test {
 protected:
  void SetUp() override { host::InstallSignalHandlers(); }  // as the program runs: SIGPIPE ignored

  // Put together anew on each call, so a test that changes socket_name_ gets another path from
  // then on.
  std::string SocketPath() const { return (folder_.path() / socket_name_).string(); }

  // A door's end listening at SocketPath(), with a screen of 'd' to show.
  void Listen(ConsoleServer& server) {
    // The ASSERT lines in Listen and Attach leave only the helper when they fail; the test that
    // called it records the failure and runs on.
    std::string failure;
    ASSERT_TRUE(server.Listen(SocketPath(), failure)) << failure;
    server.Present(host::ScreenImage{door_cells_.data(), 5, 7, true});
  }

  // A console connected and attached, with the door's whole screen.
  void Attach(ConsoleServer& server, RawConsole& console) {
    // Both ends run on this one thread, so the console gets nothing unless the door is served
    // between its reads. Waiting for a screen frame, not just the welcome, means that bytes
    // counted after this helper belong to what the test does next.
    ASSERT_TRUE(console.Connect(SocketPath()));
    ASSERT_TRUE(console.Attach());
    ASSERT_TRUE(ServeUntil(server, [&] {
      console.Read();
      return console.Count(ConsoleFrameType::kScreen) > 0;
    })) << "no screen came";
    ASSERT_TRUE(server.Attached());
  }

  testing_support::TempFolder folder_;
  std::string socket_name_ = "console.sock";
  // Tests change this array, present it again and compare it whole with the screen the console has
  // built up. As a member of the fixture it outlives the servers, which are locals of the test
  // bodies.
  std::array<std::uint8_t, host::kScreenBytes> door_cells_ = Cells('d', 0x1E);
};

TEST_F(ConsoleServerTest, TheSocketIsTheOwnersAloneWhateverTheUmask) {
  // With an empty mask nothing is taken away from the mode of a new socket, so the 0600 checked
  // below has to come from the server itself.
  const mode_t umask_before = umask(0);
  ConsoleServer server;
  std::string failure;
  const bool listening = server.Listen(SocketPath(), failure);
  // The mask belongs to the whole process, so it is put back before an assertion can leave the
  // test and pass an empty mask on to later ones.
  umask(umask_before);
  ASSERT_TRUE(listening) << failure;
  struct stat status {};
  ASSERT_EQ(lstat(SocketPath().c_str(), &status), 0);
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  // 07777 drops the file type and keeps the permission bits along with set-user-ID, set-group-ID
  // and sticky, so none of those may be set either.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(status.st_uid, geteuid());
  EXPECT_EQ(umask(umask_before), umask_before) << "the process's umask is put back";
}

TEST_F(ConsoleServerTest, ARelativePathIsTakenInTheCurrentFolderAndRemovedThereAtTheEnd) {
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
  ConsoleServer server;
  std::string failure;
  const bool listening = server.Listen("relative.sock", failure);
  // The folder is changed back before Finish runs. A server that kept the bare name would then
  // look for it in the wrong folder and leave the socket behind, so this proves the path was made
  // absolute while listening.
  std::filesystem::current_path(here);
  ASSERT_TRUE(listening) << failure;
  EXPECT_EQ(server.Path(), (folder_.path() / "relative.sock").string());
  server.Finish(host::ScreenImage{});
  std::error_code error;
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "relative.sock", error));
}

// One path that Listen must turn down. The name becomes part of the test's name, so it has to be
// unique and made of letters, digits and underscores.
struct TakenPathCase {
  std::string name;
  // Makes what is in the way and returns the path to listen on; a door that listens there
  // already is kept in `other`.
  std::function<std::string(const std::filesystem::path& folder, std::unique_ptr<ConsoleServer>& other)> make;
  // A piece of the expected failure text. It is searched for, not compared whole, so the message
  // may also name the path.
  std::string reason;
};

// GoogleTest finds this by the type of its argument and prints the case's name in its messages,
// where it would otherwise dump the struct's bytes.
void PrintTo(const TakenPathCase& c, std::ostream* out) { *out << c.name; }

class ConsoleServerPaths : public ConsoleServerTest, public ::testing::WithParamInterface<TakenPathCase> {};

TEST_P(ConsoleServerPaths, AreNotTakenAndSayWhy) {
  const TakenPathCase& c = GetParam();
  std::unique_ptr<ConsoleServer> other;
  // `other` is declared in the test body so that a door started by make() is still listening when
  // the second server tries the same path.
  const std::string path = c.make(folder_.path(), other);
  struct stat before {};
  // lstat looks at a link itself and not at its target, so a link swapped for a socket would show
  // up as another inode. In the three cases where nothing can be at the path, lstat fails and the
  // comparison below is left out.
  const bool existed = lstat(path.c_str(), &before) == 0;
  ConsoleServer server;
  std::string failure;
  EXPECT_FALSE(server.Listen(path, failure));
  EXPECT_NE(failure.find(c.reason), std::string::npos) << failure;
  EXPECT_FALSE(server.Listening());
  struct stat after {};
  if (existed) {
    ASSERT_EQ(lstat(path.c_str(), &after), 0) << "what was there is gone";
    EXPECT_EQ(after.st_ino, before.st_ino) << "what was there was replaced";
    EXPECT_EQ(after.st_mode, before.st_mode);
  }
}

// A socket bound at `path` and closed again without removing it: what a killed door leaves.
void LeaveStaleSocket(const std::string& path) {
  // Closing a bound Unix socket leaves its name in the folder, and with nobody listening a connect
  // to it is refused. path.copy adds no terminating zero; the zeroed address supplies it, so the
  // path must be at most 107 bytes and must not exist yet.
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, path.size());
  bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  close(fd);
}

std::vector<TakenPathCase> TakenPaths() {
  return {
      {"ARegularFile",
       [](const std::filesystem::path& folder, std::unique_ptr<ConsoleServer>&) {
         std::ofstream(folder / "console.sock") << "the sysop's notes";
         return (folder / "console.sock").string();
       },
       "exists and is not a socket"},
      {"AFolder",
       [](const std::filesystem::path& folder, std::unique_ptr<ConsoleServer>&) {
         std::filesystem::create_directory(folder / "console.sock");
         return (folder / "console.sock").string();
       },
       "exists and is not a socket"},
      {"ALinkToAStaleSocket",
       [](const std::filesystem::path& folder, std::unique_ptr<ConsoleServer>&) {
         LeaveStaleSocket((folder / "stale.sock").string());
         // The link's target is a stale socket, which the server would replace if given its path
         // directly. Being refused here shows that the link is judged as a link and not followed.
         std::filesystem::create_symlink(folder / "stale.sock", folder / "console.sock");
         return (folder / "console.sock").string();
       },
       "exists and is not a socket"},
      {"ASocketThatADoorListensOn",
       [](const std::filesystem::path& folder, std::unique_ptr<ConsoleServer>& other) {
         // This server must outlive the lambda, since its socket would no longer have a listener
         // once it was destroyed. That is why it is handed back through `other`.
         other = std::make_unique<ConsoleServer>();
         std::string failure;
         EXPECT_TRUE(other->Listen((folder / "console.sock").string(), failure)) << failure;
         return (folder / "console.sock").string();
       },
       "listens on"},
      {"AMissingFolder",
       [](const std::filesystem::path& folder, std::unique_ptr<ConsoleServer>&) {
         return (folder / "no-such-folder" / "console.sock").string();
       },
       "its folder does not exist"},
      {"AFileForAFolder",
       [](const std::filesystem::path& folder, std::unique_ptr<ConsoleServer>&) {
         std::ofstream(folder / "plain") << "x";
         return (folder / "plain" / "console.sock").string();
       },
       "Not a directory"},
      {"APathTooLongForASocket",
       [](const std::filesystem::path& folder, std::unique_ptr<ConsoleServer>&) {
         // The name alone is 120 bytes, over the limit of 107 however short the temporary folder's
         // path is.
         return (folder / std::string(120, 'p')).string();
       },
       "too long for a Unix socket (at most 107 bytes)"},
  };
}

// The last argument names each case, giving for example
// ConsoleServer/ConsoleServerPaths.AreNotTakenAndSayWhy/ARegularFile, which can be picked out with
// a test filter.
INSTANTIATE_TEST_SUITE_P(ConsoleServer, ConsoleServerPaths, ::testing::ValuesIn(TakenPaths()),
                         [](const ::testing::TestParamInfo<TakenPathCase>& param) { return param.param.name; });

TEST_F(ConsoleServerTest, TheLongestPathASocketTakesIsServed) {
  // Linux's sun_path holds 108 bytes, the last the terminating zero
  constexpr std::size_t kLongestPathBytes = 107;
  // The added 1 is the slash between folder and name. With a folder path of 20 bytes this is 21,
  // the name gets 107 - 21 = 86 letters, and the whole path is exactly 107 bytes.
  const std::size_t folder_bytes = folder_.path().string().size() + 1;
  // The sizes are unsigned, so a longer folder path would make the subtraction below wrap round to
  // a huge length. The strict comparison also leaves at least one letter for the name.
  ASSERT_LT(folder_bytes, kLongestPathBytes);
  socket_name_ = std::string(kLongestPathBytes - folder_bytes, 's');
  ASSERT_EQ(SocketPath().size(), kLongestPathBytes);
  ConsoleServer server;
  Listen(server);
  RawConsole console;
  Attach(server, console);
  // One more letter makes 108 bytes, which fills sun_path and leaves no room for the terminating
  // zero.
  socket_name_ += 's';
  ConsoleServer too_long;
  std::string failure;
  EXPECT_FALSE(too_long.Listen(SocketPath(), failure));
  EXPECT_NE(failure.find("too long for a Unix socket (at most 107 bytes)"), std::string::npos) << failure;
}

TEST_F(ConsoleServerTest, AStaleSocketOfItsOwnUserIsReplaced) {
  LeaveStaleSocket(SocketPath());
  ASSERT_TRUE(std::filesystem::is_socket(SocketPath()));
  ConsoleServer server;
  Listen(server);
  RawConsole console;
  // A console getting through shows that the door's own socket is at the path now, since the stale
  // one refuses connections.
  Attach(server, console);
}

TEST_F(ConsoleServerTest, AStaleSocketOfAnotherUserIsLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a socket to another user";
  LeaveStaleSocket(SocketPath());
  // Root could remove this socket whoever owns it, so the refusal has to come from the server
  // comparing the owner and not from the kernel.
  ASSERT_EQ(chown(SocketPath().c_str(), console_test::kOtherUid, console_test::kOtherGid), 0);
  ConsoleServer server;
  std::string failure;
  EXPECT_FALSE(server.Listen(SocketPath(), failure));
  EXPECT_NE(failure.find("is a socket of another user (uid 65534)"), std::string::npos) << failure;
}

TEST_F(ConsoleServerTest, AFolderTheDoorsUserCannotWriteIsTold) {
  // the door as an ordinary user: root may write any folder
  std::filesystem::permissions(folder_.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                                   std::filesystem::perms::group_read |
                                                   std::filesystem::perms::group_exec |
                                                   std::filesystem::perms::others_read |
                                                   std::filesystem::perms::others_exec);
  const std::string path = SocketPath();
  // Gives 0 for the expected refusal, 1 if it listened and 2 for another reason. The outcome is a
  // small number because it may have to come back as a child's exit status, which cannot carry the
  // failure text.
  const auto listen_and_tell = [&] {
    ConsoleServer server;
    std::string failure;
    if (server.Listen(path, failure)) return 1;
    return failure.find("its folder cannot be written by the door's user") != std::string::npos ? 0 : 2;
  };
  const int outcome = geteuid() == 0 ? console_test::AsOtherUser(listen_and_tell) : listen_and_tell();
  // Write access is given back before an assertion can leave the test, so that the folder's
  // contents can be removed afterwards.
  std::filesystem::permissions(folder_.path(), std::filesystem::perms::owner_all);
  ASSERT_NE(outcome, -1) << "could not run as another user";
  EXPECT_EQ(outcome, 0) << (outcome == 1 ? "it listened in a folder it cannot write" : "another reason was given");
}

TEST_F(ConsoleServerTest, AnAttachedConsoleGetsTheWholeScreenThenOnlyWhatChanges) {
  ConsoleServer server;
  Listen(server);
  RawConsole console;
  Attach(server, console);
  ASSERT_GE(console.frames.size(), 2u);
  EXPECT_EQ(console.frames[0].type, ConsoleFrameType::kWelcome);
  EXPECT_EQ(console.frames[0].payload, (Bytes{80, 25}));
  EXPECT_EQ(console.screen.cells, door_cells_);
  EXPECT_EQ(console.screen.cursor_column, 5);
  EXPECT_EQ(console.screen.cursor_row, 7);

  // Counting from here leaves out the welcome and the first whole screen. The same count serves
  // the next step too, because the unchanged screen in between must add nothing.
  const std::size_t before = console.bytes_received;
  server.Present(host::ScreenImage{door_cells_.data(), 5, 7, true});
  Serve(server);
  console.Read();
  EXPECT_EQ(console.bytes_received, before) << "an unchanged screen was sent";

  // Column 70 of row 23: (23 * 80 + 70) * 2 = 3820, the cell's character byte. The attribute at
  // 3821 stays as it was.
  door_cells_[(23 * 80 + 70) * 2] = '9';
  server.Present(host::ScreenImage{door_cells_.data(), 5, 7, true});
  ASSERT_TRUE(ServeUntil(server, [&] {
    console.Read();
    return console.screen.cells == door_cells_;
  }));
  // One frame header, the cursor, one run header and the two bytes of the single changed cell. A
  // resent neighbour or a second run would make the difference larger.
  EXPECT_EQ(console.bytes_received - before, host::kFrameHeaderBytes + host::kScreenCursorBytes +
                                                 host::kRunHeaderBytes + 2)
      << "more than the one cell was sent";

  server.Bell();
  ASSERT_TRUE(ServeUntil(server, [&] {
    console.Read();
    return console.Count(ConsoleFrameType::kBell) == 1;
  }));
}

TEST_F(ConsoleServerTest, KeysComeInTheOrderTypedBeyondWhatTheDoorHolds) {
  ConsoleServer server;
  Listen(server);
  RawConsole console;
  Attach(server, console);
  std::vector<KeyCode> typed;
  for (int i = 0; i < 150; ++i) {
    // Every third key has ascii 0 and a function key's scan code, the others a letter and scan 0:
    // i = 1 gives 'b', i = 3 gives kF1 + 3. Mixing the kinds shows that both bytes of a key
    // survive the trip.
    typed.push_back(i % 3 == 0 ? KeyCode{0, static_cast<std::uint8_t>(host::scan::kF1 + i % 10)}
                               : KeyCode{static_cast<std::uint8_t>('a' + i % 26), 0});
  }
  for (std::size_t at = 0; at < typed.size(); at += host::kMaxKeysPerFrame) {
    const std::size_t count = std::min(host::kMaxKeysPerFrame, typed.size() - at);
    ASSERT_TRUE(console.Type(std::vector<KeyCode>(typed.begin() + static_cast<long>(at),
                                                  typed.begin() + static_cast<long>(at + count))));
  }
  std::vector<KeyCode> taken;
  // The keys are taken inside the condition, between rounds of serving, so the door regains room
  // and can go on reading what still waits in the socket.
  ASSERT_TRUE(ServeUntil(server, [&] {
    KeyCode key;
    while (server.PollKey(key, console_test::NowUs())) taken.push_back(key);
    return taken.size() >= typed.size();
  }));
  EXPECT_EQ(KeysText(taken), KeysText(typed));
}

// Keys the door has not taken are held up to a bound; the rest wait in the socket, so that a
// console typing faster than the door takes keys cannot fill the door's memory.
TEST_F(ConsoleServerTest, KeysBeyondWhatTheDoorHoldsWaitInTheSocket) {
  ConsoleServer server;
  Listen(server);
  RawConsole console;
  Attach(server, console);
  std::vector<KeyCode> typed;
  for (int i = 0; i < 4096; ++i) typed.push_back(KeyCode{static_cast<std::uint8_t>('a' + i % 26), 0});
  // No shorter last frame is handled here, so kMaxKeysPerFrame must divide 4096; otherwise the
  // last range would run past the end of `typed`.
  for (std::size_t at = 0; at < typed.size(); at += host::kMaxKeysPerFrame) {
    ASSERT_TRUE(console.Type(std::vector<KeyCode>(typed.begin() + static_cast<long>(at),
                                                  typed.begin() + static_cast<long>(at + host::kMaxKeysPerFrame))));
  }
  for (int round = 0; round < 100; ++round) Serve(server);  // no wait: all of it is there to read
  int unread = 0;
  // SIOCOUTQ asks the console's own end how much of what it sent has not been taken by the door.
  // The amount includes the kernel's own bookkeeping, so it is only compared with zero.
  ASSERT_EQ(ioctl(console.Fd(), SIOCOUTQ, &unread), 0);
  EXPECT_GT(unread, 0) << "the door read every key while it took none";

  std::vector<KeyCode> taken;
  ASSERT_TRUE(ServeUntil(server, [&] {
    KeyCode key;
    while (server.PollKey(key, console_test::NowUs())) taken.push_back(key);
    return taken.size() >= typed.size();
  }));
  EXPECT_EQ(KeysText(taken), KeysText(typed));
}

TEST_F(ConsoleServerTest, ASecondConsoleReplacesTheFirst) {
  ConsoleServer server;
  Listen(server);
  RawConsole first;
  Attach(server, first);
  RawConsole second;
  Attach(server, second);
  // The first console was not read while the second attached, so its goodbye waits in its socket
  // buffer until this loop reads it, followed by the end of the stream.
  ASSERT_TRUE(ServeUntil(server, [&] {
    first.Read();
    return first.closed;
  }));
  EXPECT_EQ(first.goodbye, kReplaced);
  EXPECT_EQ(first.goodbye_text, "another console has attached");
  EXPECT_EQ(second.screen.cells, door_cells_);
  ASSERT_TRUE(second.Type({{0, host::scan::kF9}}));
  KeyCode key;
  ASSERT_TRUE(ServeUntil(server, [&] { return server.PollKey(key, console_test::NowUs()); }));
  EXPECT_EQ(key.scan, host::scan::kF9);
}

// A connection that has not attached yet is told when another one comes before it does.
TEST_F(ConsoleServerTest, AConsoleStillJoiningIsToldWhenAnotherComes) {
  ConsoleServer server;
  Listen(server);
  RawConsole first;
  ASSERT_TRUE(first.Connect(SocketPath()));
  // One wait lets the door take the first connection before the second is made; otherwise both
  // could be waiting in the listener's queue together.
  Serve(server, console_test::kServeStepUs);
  RawConsole second;
  ASSERT_TRUE(second.Connect(SocketPath()));
  ASSERT_TRUE(ServeUntil(server, [&] {
    first.Read();
    return first.closed;
  }));
  EXPECT_EQ(first.goodbye, kReplaced);
  EXPECT_EQ(first.goodbye_text, "another console is attaching");
  EXPECT_FALSE(first.Welcomed());
  ASSERT_TRUE(second.Attach());
  ASSERT_TRUE(ServeUntil(server, [&] {
    second.Read();
    return second.screen.cells == door_cells_;
  }));
}

struct JunkCase {
  std::string name;
  Bytes bytes;           // sent by a console that connects while another is attached
  bool then_vanishes;    // and it closes the connection then
  std::string goodbye;   // in the goodbye it gets; empty: none (it has gone)
};

void PrintTo(const JunkCase& c, std::ostream* out) { *out << c.name; }

class ConsoleServerJunk : public ConsoleServerTest, public ::testing::WithParamInterface<JunkCase> {};

TEST_P(ConsoleServerJunk, EndsThatConsoleAloneWithAPlainReason) {
  const JunkCase& c = GetParam();
  ConsoleServer server;
  Listen(server);
  RawConsole attached;
  Attach(server, attached);

  RawConsole junk;
  ASSERT_TRUE(junk.Connect(SocketPath()));
  ASSERT_TRUE(junk.Send(c.bytes));
  if (c.then_vanishes) junk.Close();
  if (!c.then_vanishes) {
    ASSERT_TRUE(ServeUntil(server, [&] {
      junk.Read();
      return junk.closed;
    })) << "the console that sent junk was not let go";
    EXPECT_EQ(junk.goodbye, kBadFrame);
    EXPECT_NE(junk.goodbye_text.find(c.goodbye), std::string::npos) << junk.goodbye_text;
    EXPECT_FALSE(junk.Welcomed());
  } else {
    // A console that has gone leaves nothing to wait for, so the door gets five waits of at most
    // 20 ms each in which to notice.
    for (int round = 0; round < 5; ++round) Serve(server, console_test::kServeStepUs);
  }

  // the attached console is still the door's: it gets the screen and types keys
  EXPECT_TRUE(server.Attached());
  door_cells_[0] = '!';
  server.Present(host::ScreenImage{door_cells_.data(), 0, 0, true});
  ASSERT_TRUE(attached.Type({{'k', 0}}));
  KeyCode key;
  ASSERT_TRUE(ServeUntil(server, [&] {
    attached.Read();
    // The order of the two checks matters: PollKey takes the key out, so it is asked only once the
    // screen matches. The other way round, a key that came before the screen would be taken and
    // lost, and the loop would never end well.
    return attached.screen.cells == door_cells_ && server.PollKey(key, console_test::NowUs());
  }));
  EXPECT_EQ(key.ascii, 'k');
  EXPECT_FALSE(attached.closed);
  // A last read, so that a goodbye arriving late would still be seen by the check for -1.
  attached.Read();
  EXPECT_EQ(attached.goodbye, -1);

  // and a good console can still come
  RawConsole next;
  Attach(server, next);
}

// A frame starts with a version byte, a type byte and a length of two bytes, high byte first. So
// 'G' reads as version 71, 0x82 as type 130 and FF FF as 65535 bytes. The first vanishing case
// promises 8 payload bytes and sends 2; the other stops after half a header.
INSTANTIATE_TEST_SUITE_P(
    ConsoleServer, ConsoleServerJunk,
    ::testing::Values(
        JunkCase{"AnotherVersion", {2, 1, 0, 0}, false, "console protocol version 2"},
        JunkCase{"AnHttpRequest", {'G', 'E', 'T', ' ', '/', '\r', '\n'}, false, "console protocol version 71"},
        JunkCase{"AScreenFromAConsole", {1, 0x82, 0, 3, 0, 0, 1}, false, "unknown type 130"},
        JunkCase{"AHugeLength", {1, 0x02, 0xFF, 0xFF}, false, "65535 bytes"},
        JunkCase{"KeysBeforeTheAttach", console_test::KeysFrame({{'x', 0}}), false, "keys before the attach frame"},
        JunkCase{"VanishingMidFrame", {1, 0x02, 0, 8, 'a', 0}, true, ""},
        JunkCase{"VanishingMidHeader", {1, 0x01}, true, ""}),
    [](const ::testing::TestParamInfo<JunkCase>& param) { return param.param.name; });

TEST_F(ConsoleServerTest, AnAttachedConsoleThatSendsJunkIsLetGoAndItsKeysStay) {
  ConsoleServer server;
  Listen(server);
  RawConsole console;
  Attach(server, console);
  // The good keys and the frame of type 0x77 go out in one send, so the door may meet the fault in
  // the same read as the keys. The keys before it must still count.
  ASSERT_TRUE(console.Send(Join({console_test::KeysFrame({{'a', 0}, {'b', 0}}), Bytes{1, 0x77, 0, 0}})));
  ASSERT_TRUE(ServeUntil(server, [&] {
    console.Read();
    return console.closed;
  }));
  EXPECT_EQ(console.goodbye, kBadFrame);
  EXPECT_FALSE(server.Attached());
  KeyCode first;
  KeyCode second;
  // Taken after the console has been let go: keys already accepted belong to the door and do not
  // go away with the connection.
  ASSERT_TRUE(server.PollKey(first, console_test::NowUs()));
  ASSERT_TRUE(server.PollKey(second, console_test::NowUs()));
  EXPECT_EQ(first.ascii, 'a');
  EXPECT_EQ(second.ascii, 'b');
}

TEST_F(ConsoleServerTest, ASecondAttachFromTheAttachedConsoleIsJunk) {
  ConsoleServer server;
  Listen(server);
  RawConsole console;
  Attach(server, console);
  ASSERT_TRUE(console.Attach());
  ASSERT_TRUE(ServeUntil(server, [&] {
    console.Read();
    return console.closed;
  }));
  EXPECT_EQ(console.goodbye, kBadFrame);
  EXPECT_EQ(console.goodbye_text, "bad frame: a second attach frame");
  EXPECT_FALSE(server.Attached());
}

TEST_F(ConsoleServerTest, AnAttachedConsoleThatVanishesMidFrameIsLetGo) {
  ConsoleServer server;
  Listen(server);
  RawConsole console;
  Attach(server, console);
  // The header promises 4 payload bytes and a single one follows, so the frame is still incomplete
  // when the connection closes.
  ASSERT_TRUE(console.Send({1, 0x02, 0, 4, 'a'}));
  console.Close();
  ASSERT_TRUE(ServeUntil(server, [&] { return !server.Attached(); }));
  KeyCode key;
  EXPECT_FALSE(server.PollKey(key, console_test::NowUs())) << "half a frame became a key";
  server.Present(host::ScreenImage{door_cells_.data(), 1, 1, true});  // nobody to send it to: no harm
  RawConsole next;
  Attach(server, next);
}

TEST_F(ConsoleServerTest, AnotherUserIsRefusedEvenWhereTheSocketLetsThemIn) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can connect as another user";
  ConsoleServer server;
  Listen(server);
  RawConsole attached;
  Attach(server, attached);
  // With the file mode opened up the kernel lets the stranger connect, so the refusal has to come
  // from the server looking at who is at the other end.
  ASSERT_EQ(chmod(SocketPath().c_str(), 0666), 0);  // as a careless hand might
  const std::string path = SocketPath();
  std::atomic<bool> child_done{false};
  // AsOtherUser blocks until its child has ended, so the door needs a thread of its own to answer
  // meanwhile. This thread must not touch the server again until the join.
  std::thread door([&] {
    while (!child_done.load()) Serve(server, console_test::kServeStepUs);
  });
  // The result comes back as an exit status: a goodbye code, 100 when connecting failed or 101
  // when the stranger was welcomed. A goodbye of -1 leaves the child as 255, which AsOtherUser
  // returns as -1.
  const int goodbye = console_test::AsOtherUser([&] {
    RawConsole stranger;
    if (!stranger.Connect(path)) return 100;
    stranger.Attach();  // the door may have refused and closed before this
    const auto give_up = std::chrono::steady_clock::now() + console_test::kGiveUp;
    while (!stranger.closed && std::chrono::steady_clock::now() < give_up) {
      pollfd entry{stranger.Fd(), POLLIN, 0};
      poll(&entry, 1, 10);
      stranger.Read();
    }
    if (stranger.Welcomed()) return 101;
    return stranger.goodbye;
  });
  child_done.store(true);
  door.join();
  EXPECT_EQ(goodbye, kRefused);
  EXPECT_TRUE(server.Attached()) << "a refused stranger cost the sysop the console";
}

TEST_F(ConsoleServerTest, WithNoDescriptorFreeTheListenerRestsInsteadOfWakingEveryWait) {
  ConsoleServer server;
  Listen(server);
  // The descriptor limit is lowered in a child so that the test process keeps its own. The child
  // leaves through _exit, which runs no destructors, so the fixture's folder is left to the
  // parent.
  const pid_t child = fork();
  if (child == 0) {
    RawConsole console;
    // The connection is made first because the console's socket needs a descriptor too. Connecting
    // succeeds without an accept, as the connection waits in the listener's queue.
    if (!console.Connect(SocketPath())) _exit(10);
    // no descriptor is free from here on: the door cannot take the connection
    const int lowest_free = dup(0);
    close(lowest_free);
    // A new descriptor's number must be below the limit. If 7 is the lowest free number, 0 to 6
    // are open and a limit of 7 leaves none to give, while those already open go on working.
    const rlimit limit{static_cast<rlim_t>(lowest_free), static_cast<rlim_t>(lowest_free)};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(11);
    std::array<host::LineWaitFds, ConsoleServer::kWaitSlots> fds{};
    if (server.WaitFds(fds) != 1) _exit(12);  // the listener
    Serve(server, console_test::kServeStepUs);
    if (server.WaitFds(fds) != 0) _exit(13);  // resting: a wait would wake at once for it
    // The server is told a time kAcceptPauseUs ahead instead of being made to wait, so the end of
    // the pause is tested without spending it.
    server.KeysWaiting(console_test::NowUs() + ConsoleServer::kAcceptPauseUs);
    if (server.WaitFds(fds) != 1) _exit(14);  // watched again
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10-11: set-up failed; 12-14: the listener's watch at each step";
}

TEST_F(ConsoleServerTest, AConsoleThatTakesTheScreenSlowlyGetsTheLatestOne) {
  ConsoleServer server;
  Listen(server);
  RawConsole console;
  Attach(server, console);
  const int smallest = 1;
  ASSERT_EQ(setsockopt(console.Fd(), SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest), 0);
  // The fixed seed gives the same screens on every run. Random bytes change nearly every cell from
  // one frame to the next, so the updates stay large.
  std::mt19937 random(3);
  auto cells = door_cells_;
  for (int frame = 0; frame < 400; ++frame) {  // far more than the socket and the door hold
    for (auto& byte : cells) byte = static_cast<std::uint8_t>(random() & 0xFF);
    // The console reads nothing during this loop, so what the door sends piles up and it has to
    // drop screens in between.
    server.Present(host::ScreenImage{cells.data(), frame % 80, frame % 25, true});
    Serve(server);
  }
  ASSERT_TRUE(ServeUntil(server, [&] {
    console.Read();
    return console.screen.cells == cells;
  })) << "the console never caught up with the latest screen";
  EXPECT_FALSE(console.bad_screen);
  EXPECT_FALSE(console.bad_stream);
  // The last frame is number 399, and 399 % 80 = 79, so the cursor has to belong to the same
  // latest screen as the cells.
  EXPECT_EQ(console.screen.cursor_column, 399 % 80);
  EXPECT_LT(console.Count(ConsoleFrameType::kScreen), 400u) << "every screen was kept for the slow console";
}

TEST_F(ConsoleServerTest, TheEndSendsTheLastScreenAndAGoodbyeAndRemovesTheSocket) {
  ConsoleServer server;
  Listen(server);
  RawConsole console;
  Attach(server, console);
  const auto last = Cells('e', 0x07);
  // Nothing serves the door after this call; the loop below only reads the console's end. The last
  // screen and the goodbye must therefore be on their way by the time Finish returns.
  server.Finish(host::ScreenImage{last.data(), 0, 0, true});
  std::error_code error;
  EXPECT_FALSE(std::filesystem::exists(SocketPath(), error));
  const auto give_up = std::chrono::steady_clock::now() + console_test::kGiveUp;
  while (!console.closed && std::chrono::steady_clock::now() < give_up) {
    pollfd entry{console.Fd(), POLLIN, 0};
    poll(&entry, 1, 10);
    console.Read();
  }
  EXPECT_TRUE(console.closed);
  EXPECT_EQ(console.screen.cells, last);
  EXPECT_EQ(console.goodbye, kDoorEnded);
  EXPECT_EQ(console.goodbye_text, "the door has ended");
  RawConsole late;
  EXPECT_FALSE(late.Connect(SocketPath()));
}

TEST_F(ConsoleServerTest, TheEndLeavesAPathThatSomethingElseHasTakenMeanwhile) {
  ConsoleServer server;
  Listen(server);
  // The door's socket is still open, but its name now belongs to an ordinary file. Finish must
  // look at what is at the path before removing it, or it would delete something that is not its
  // own.
  ASSERT_EQ(unlink(SocketPath().c_str()), 0);
  std::ofstream(SocketPath()) << "not the door's";
  server.Finish(host::ScreenImage{});
  EXPECT_TRUE(std::filesystem::is_regular_file(SocketPath()));
}

}  // namespace
