// The console as the Linux host gives it to the door: a door without a terminal (its caller
// on stdio) shows its screen on an attached console, the console's key ends the door's wait
// at once and comes out of PollKey, the console is no terminal to hand a program, and the
// door's end says goodbye and removes the socket.
#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <thread>

#include "console_test_support.h"
#include "harness/temp_folder.h"
#include "host/line/line_settings.h"
#include "host/linux_host.h"
#include "host/system/linux_signals.h"
#include "host/pc_keys.h"

namespace {

using console_test::RawConsole;

constexpr std::int64_t kFarDeadlineUs = 30'000'000;
constexpr std::int64_t kWaitStepUs = 20'000;

class ConsoleHost : public ::testing::Test {
 protected:
  void SetUp() override {
    host::InstallSignalHandlers();
    host::TakeTerminationSignal();
    std::string failure;
    ASSERT_TRUE(door_.ListenForConsole(Path(), failure)) << failure;
  }

  std::string Path() const { return (folder_.path() / "console.sock").string(); }

  // Lets the door wait, as it does between keys, until `done`.
  bool WaitUntil(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + console_test::kGiveUp;
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      door_.WaitForInput(door_.MonotonicUs() + kWaitStepUs);
    }
    return true;
  }

  void Attach(RawConsole& console) {
    ASSERT_TRUE(console.Connect(Path()));
    ASSERT_TRUE(console.Attach());
    ASSERT_TRUE(WaitUntil([&] {
      console.Read();
      return console.Count(host::ConsoleFrameType::kScreen) > 0;
    }));
  }

  testing_support::TempFolder folder_;
  // a door whose caller has standard input and output: no terminal of its own
  host::LinuxHost door_{0, 1, true, nullptr, [] {
                          host::ComLineChoices choices = host::DefaultLineChoices();
                          choices[0] = host::ParseLineSetting(1, "stdio");
                          return choices;
                        }()};
};

TEST_F(ConsoleHost, ADoorWithoutATerminalShowsItsScreenOnTheConsole) {
  std::array<std::uint8_t, host::kScreenBytes> cells{};
  cells.fill('s');
  door_.Present(host::ScreenImage{cells.data(), 1, 2, true});
  EXPECT_FALSE(door_.HasTerminal());
  RawConsole console;
  Attach(console);
  EXPECT_EQ(console.screen.cells, cells);
  EXPECT_TRUE(door_.ConsoleAttached());
  EXPECT_FALSE(door_.HasTerminal()) << "a console is no terminal that a program could be given";
  EXPECT_FALSE(door_.TerminalShown());
  door_.Bell();
  ASSERT_TRUE(WaitUntil([&] {
    console.Read();
    return console.Count(host::ConsoleFrameType::kBell) == 1;
  }));
}

TEST_F(ConsoleHost, AConsoleKeyEndsTheDoorsWaitAtOnce) {
  std::array<std::uint8_t, host::kScreenBytes> cells{};
  door_.Present(host::ScreenImage{cells.data(), 0, 0, true});
  RawConsole console;
  Attach(console);
  std::thread sysop([&] { console.Type({{0, host::scan::kF10}}); });
  const std::int64_t deadline_us = door_.MonotonicUs() + kFarDeadlineUs;
  door_.WaitForInput(deadline_us);
  sysop.join();
  EXPECT_LT(door_.MonotonicUs(), deadline_us) << "the wait did not wake for the console";
  host::KeyCode key;
  ASSERT_TRUE(door_.PollKey(key));
  EXPECT_EQ(key.ascii, 0);
  EXPECT_EQ(key.scan, host::scan::kF10);
}

TEST_F(ConsoleHost, AConsoleThatAttachesDoesNotEndTheDoorsWait) {
  RawConsole console;
  ASSERT_TRUE(console.Connect(Path()));
  ASSERT_TRUE(console.Attach());
  std::atomic<bool> typing{false};
  std::thread sysop([&] {
    // the attach is taken by the wait; the key after the welcome is what ends it
    pollfd entry{console.Fd(), POLLIN, 0};
    poll(&entry, 1, console_test::kGiveUpMs);
    typing.store(true);
    console.Type({{'k', 0}});
  });
  const std::int64_t deadline_us = door_.MonotonicUs() + kFarDeadlineUs;
  door_.WaitForInput(deadline_us);
  const bool ended_after_the_key = typing.load();
  sysop.join();
  EXPECT_TRUE(ended_after_the_key) << "the wait ended when the console attached";
  EXPECT_LT(door_.MonotonicUs(), deadline_us);
  host::KeyCode key;
  ASSERT_TRUE(door_.PollKey(key)) << "the wait ended before the console's key";
  EXPECT_EQ(key.ascii, 'k');
}

TEST_F(ConsoleHost, TheDoorsEndSaysGoodbyeAndRemovesTheSocket) {
  std::array<std::uint8_t, host::kScreenBytes> cells{};
  cells.fill('z');
  door_.Present(host::ScreenImage{cells.data(), 0, 0, true});
  RawConsole console;
  Attach(console);
  cells.fill('y');
  door_.Present(host::ScreenImage{cells.data(), 0, 0, true});
  door_.Finish(door_.LastPresented());
  std::error_code error;
  EXPECT_FALSE(std::filesystem::exists(Path(), error));
  pollfd entry{console.Fd(), POLLIN, 0};
  while (!console.closed && poll(&entry, 1, console_test::kGiveUpMs) == 1) console.Read();
  EXPECT_TRUE(console.closed);
  EXPECT_EQ(console.screen.cells, cells);
  EXPECT_EQ(console.goodbye_text, "the door has ended");
}

TEST(ConsoleHostSetting, APathThatIsTakenIsRefusedWithTheReason) {
  testing_support::TempFolder folder;
  const std::string path = (folder.path() / "notes.txt").string();
  std::ofstream(path) << "keep me";
  host::LinuxHost door(0, 1, false);
  std::string failure;
  EXPECT_FALSE(door.ListenForConsole(path, failure));
  EXPECT_EQ(failure, path + " exists and is not a socket (only a stale socket of the door's own user is replaced)");
  EXPECT_EQ(folder.Read("notes.txt"), "keep me");
}

}  // namespace
