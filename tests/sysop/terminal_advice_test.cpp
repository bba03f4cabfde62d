// What the sysop's check says the terminal settings do, for each common terminal.
#include "sysop/check/terminal_advice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds pairs of wrap and charset settings to the terminal advice and searches each returned line
// for one expected fragment. Lines and fragments are paired by index, so the order counts: xterm,
// PuTTY in UTF-8, PuTTY in CP437, then BBS terminals.
struct AdviceCase {
  const char* name;
  const char* wrap;
  const char* charset;
  std::vector<std::string> says;  // one part of each terminal's line, in order
};

TEST(TerminalAdvice, SaysWhatEachSettingDoesForEachTerminal) {
  // The pair bbs and cp437 stands here twice because a row holds one fragment per terminal: one
  // row checks the wrap verdicts, the other the character verdicts.
  const AdviceCase cases[] = {
      {"the defaults ask", "", "",
       {"xterm: wrap asked", "PuTTY in UTF-8: wrap asked", "PuTTY in CP437: wrap asked", "BBS terminals"}},
      {"the defaults' answers", "auto", "auto",
       {"answers UTF-8: sent UTF-8", "answers UTF-8: sent UTF-8", "UTF8Override", "sent CP437"}},
      {"bbs is wrong on late wrappers", "bbs", "cp437",
       {"wrap wrong: after a full row", "wrap wrong: after a full row", "wrap wrong: after a full row",
        "wrap right"}},
      {"vt is wrong on BBS terminals", "vt", "cp437",
       {"rewritten to match", "rewritten to match", "rewritten to match", "wrap wrong: it wraps at once"}},
      {"cp437 on UTF-8 terminals", "bbs", "cp437",
       {"characters wrong: a replacement mark", "characters wrong: a replacement mark", "UTF8Override=0",
        "characters right"}},
      {"utf8 on a BBS terminal", "bbs", "utf8",
       {"characters right", "characters right", "right only while its UTF8Override", "characters wrong: two or three"}},
  };
  for (const AdviceCase& c : cases) {
    const std::vector<std::string> lines = wall::TerminalAdvice(c.wrap, c.charset);
    // A different count must stop the test here, since the loop below indexes says by line number
    // and could read past its end.
    ASSERT_EQ(lines.size(), c.says.size()) << c.name;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_NE(lines[i].find(c.says[i]), std::string::npos) << c.name << ": " << lines[i];
    }
  }
}

}  // namespace
