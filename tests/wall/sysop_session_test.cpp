// Whole sessions of a remote caller in which the sysop chats (F10) or drops to DOS (Alt+D)
// at one of the application's prompts: the prompt goes on afterwards, and the caller's
// screen ends as it would have without the interruption.
#include <gtest/gtest.h>

#include <string>

#include "door/chat_test_support.h"
#include "door/drop_test_support.h"
#include "harness/session.h"

namespace {

using namespace chat_testing;
using testing_support::DosLines;

const std::string kPauseLine = "                                 - Any Key -";

class SysopSession : public testing_support::SessionTest {
 protected:
  SysopSession() { host.AttachLine(true); }

  int RunRemote() {
    using namespace drop_testing;
    folder.Write("wall.cfg", DosLines({"GAP", ".", "Test BBS", "unused", "0", "IN", "OUT", "NET", "0", "9", "11",
                                       "14", "15", "20", "N"}));
    folder.Write("DOOR.SYS", JoinLines(DoorSysLines(), LineEnds::kCrLf));
    folder.Write("wnote.dat", DosLines({"Ann", "hello", "there"}));
    return Run({"wall.cfg"});
  }
  std::string Sent() { return host.line().SentText(); }
};

// F10 at the title's pause: the two type, the sysop's escape puts the title back on both
// screens, and the pause still waits for the caller's key; the rest of the session is
// byte for byte what it is without the chat.
TEST_F(SysopSession, AChatAtTheTitlesPause) {
  host.TypeExtended(kScanF10, 1000);
  host.Type("Hello caller", 10);
  host.line().ArriveAt(3 * kUsPerSecond, "hi sysop");
  host.Type("\x1b", 3000);
  host.line().ArriveAt(8 * kUsPerSecond, " n");
  ASSERT_EQ(RunRemote(), 0) << error_line;

  const std::string sent = Sent();
  const std::size_t chat = sent.find("\x0C\x1b[11;1H");
  ASSERT_NE(chat, std::string::npos) << "no split chat";
  const std::string title = sent.substr(0, chat);
  ASSERT_NE(title.find(kPauseLine), std::string::npos) << "the chat began before the title's pause";
  const std::string in_chat = sent.substr(chat);
  EXPECT_NE(in_chat.find(kWhite + At(1, 1) + "Hello caller" + kLightCyan + At(12, 1) + "hi sysop" + kWhite + At(1, 13)),
            std::string::npos);
  // the way out ends with the cursor back where the pause left it; what follows is the
  // session as it goes on without a chat
  const std::size_t way_out = in_chat.find(" \b\x1b[");
  ASSERT_NE(way_out, std::string::npos);
  const std::size_t rest = chat + way_out + in_chat.substr(way_out).find('H') + 1;
  const TerminalPicture with_chat = CallersTerminal(sent);
  const TerminalPicture without_chat = CallersTerminal(title + sent.substr(rest));
  // The same text in the same colours; blanks may differ in colour, since the chat's way
  // out clears the screen in the pause's colour and the wall's lines scroll the rest up.
  EXPECT_EQ(with_chat.rows, without_chat.rows);
  for (std::size_t row = 0; row < 23; ++row)
    for (std::size_t column = 0; column < 80; ++column) {
      if (with_chat.rows[row][column] == ' ') continue;
      ASSERT_EQ(with_chat.attributes[row][column], without_chat.attributes[row][column])
          << "row " << row + 1 << " column " << column + 1;
    }
  EXPECT_NE(sent.substr(rest).find("Enter a message?"), std::string::npos);
  const std::string answer = "\x1b[0;1;31;40m" "NO" + kGrey + kCrLf + "\x1b[0;1;31;40m" + kGrey;
  EXPECT_EQ(sent.substr(sent.size() - answer.size()), answer);
}

// Alt+D at the question: the caller is told, the shell runs for two minutes while the
// caller's answer waits in the line, and the question takes that answer afterwards.
TEST_F(SysopSession, AShellAtTheQuestion) {
  settings.environment["WALLNOTE_SHELL"] = "on";
  host.line().ArriveAt(2 * kUsPerSecond, " ");
  host.TypeExtended(kScanAltD, 4000);
  host.program_duration_us = 120 * kUsPerSecond;
  host.program_body = [&] { host.line().ArriveAt(host.ElapsedUs() + kUsPerSecond, "n"); };
  ASSERT_EQ(RunRemote(), 0) << error_line;
  ASSERT_EQ(host.ProgramsRun().size(), 1u);
  const std::string sent = Sent();
  const std::string told = kYellow + LineEnd(kYellow) + "Your sysop has dropped to DOS....." + LineEnd(kYellow);
  const std::size_t at = sent.find(told);
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(sent.rfind("Enter a message?", at), std::string::npos) << "the shell came at the question";
  const std::string after = sent.substr(at + told.size());
  EXPECT_NE(after.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(after.find(" Enter a message? y/"), std::string::npos) << "the question is re-sent";
  const std::string answer = "\x1b[0;1;31;40m" "NO" + kGrey + kCrLf + "\x1b[0;1;31;40m" + kGrey;
  EXPECT_EQ(after.substr(after.size() - answer.size()), answer);
  EXPECT_GE(host.ElapsedUs(), 124 * kUsPerSecond);
}

}  // namespace
