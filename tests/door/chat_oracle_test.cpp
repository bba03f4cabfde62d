// The chat as a caller of today sees it: the split chat and the line chat sent to a
// late-wrapping terminal (libvterm, of the xterm kind) that speaks code page 437 or UTF-8.
// Every time the door shows its local screen, the terminal fed what the caller had been sent
// until then must show rows 1-23 as the local screen does, cell for cell, with the cursor in
// the same place: while both sides type past column 80, scroll their panes, rub out and
// take turns, while the sysop uses a key inside the chat, and on the way out. For an
// ANSI-BBS caller the chat's bytes stay those of the door without the rewrite.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "door/ansi_probe.h"
#include "door/chat.h"
#include "door/chat_test_support.h"
#include "door/output.h"
#include "harness/screen_rows.h"
#include "harness/vterm_screen.h"
#include "host/line/utf8_line.h"

namespace {

using namespace chat_testing;
using testing_support::CallerCharset;
using testing_support::VtermScreen;

constexpr int kTerminalRows = 24;  // an xterm's 80 x 24
// A caller without ANSI can be sent no scroll region: its terminal scrolls at its own last
// row, which matches the local screen only when that is the session's last row.
constexpr int kPlainTerminalRows = 23;
constexpr int kLastSessionRow = 23;
constexpr std::int64_t kStepMs = 1000;
constexpr std::int64_t kTypingGapMs = 1;
constexpr std::uint8_t kScanF7 = 0x41;

// One thing that happens in a chat, a second after the one before.
struct Step {
  enum class Who { kSysop, kSysopKey, kCaller };
  Who who;
  std::string text;      // typed (the sysop) or sent (the caller), code page 437
  std::uint8_t scan = 0; // the sysop's extended key
};
Step Sysop(std::string text) { return Step{Step::Who::kSysop, std::move(text)}; }
Step SysopKey(std::uint8_t scan) { return Step{Step::Who::kSysopKey, "", scan}; }
Step Caller(std::string text) { return Step{Step::Who::kCaller, std::move(text)}; }

std::string Letters(std::size_t count) {
  std::string text;
  for (std::size_t n = 0; n < count; ++n) text.push_back(static_cast<char>('a' + n % 26));
  return text;
}

// Lines typed one after another, each ended by a carriage return.
std::string Lines(const std::string& prefix, int first, int last) {
  std::string text;
  for (int n = first; n <= last; ++n) text += prefix + std::to_string(n) + "\r";
  return text;
}

// A row of 79 characters whose last blank stands in column 70, with code page 437 letters
// in the word that the wrap carries.
const std::string kRowWithBlankAt70 = std::string(69, 'w') + " ab\x81\x94" "cdefg";

std::string Printable(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    } else {
      shown.push_back(c);
    }
  }
  return shown;
}

// How the caller's terminal takes a form feed. libvterm, as xterm, takes it for a line feed;
// a caller without ANSI is sent the form feed for a clear, which a terminal of that kind
// (SyncTERM, NetRunner, a teletype's screen) clears and homes on.
enum class FormFeed { kLineFeed, kClearsAndHomes };

// The caller's terminal beside the door: at every Present it is fed the bytes sent since the
// last one and compared with the presented screen, rows 1-23 and the cursor. The first few
// differences are kept, and the rows of every moment, to tell what the chat showed.
class Oracle {
 public:
  Oracle(host::FakeHost& host, CallerCharset charset, FormFeed form_feed)
      : host_(host),
        terminal_(form_feed == FormFeed::kLineFeed ? kTerminalRows : kPlainTerminalRows, host::kScreenColumns, charset),
        form_feed_(form_feed) {
    host_.on_present = [this](const host::FakeHost&) { Compare(); };
  }
  ~Oracle() { host_.on_present = nullptr; }
  Oracle(const Oracle&) = delete;
  Oracle& operator=(const Oracle&) = delete;

  void Compare() {
    const auto& sent = host_.line().Sent();
    std::string fresh;
    for (; fed_ < sent.size(); ++fed_) {
      const char byte = static_cast<char>(sent[fed_].byte);
      if (byte == kFormFeedByte && form_feed_ == FormFeed::kClearsAndHomes) {
        fresh += "\x1b[2J\x1b[H";
      } else {
        fresh.push_back(byte);
      }
    }
    terminal_.Feed(fresh);
    const std::uint8_t* cells = host_.LastScreen().data();
    ++moments_;
    std::vector<std::string> rows;
    for (int row = 1; row <= kLastSessionRow; ++row) rows.push_back(TrimmedRow(cells, row));
    if (shown_.empty() || shown_.back() != rows) shown_.push_back(std::move(rows));

    std::string differences = testing_support::ScreenDifferences(terminal_, cells, 1, kLastSessionRow);
    const int local_column = host_.CursorColumn() + 1;
    const int local_row = host_.CursorRow() + 1;
    if (terminal_.CursorColumn() != local_column || terminal_.CursorRow() != local_row) {
      differences += "cursor: local column " + std::to_string(local_column) + " row " + std::to_string(local_row) +
                     ", caller column " + std::to_string(terminal_.CursorColumn()) + " row " +
                     std::to_string(terminal_.CursorRow()) + "\n";
    }
    if (differences.empty()) return;
    ++differing_moments_;
    if (differing_moments_ > kKeptDifferences) return;
    const std::size_t context = std::min<std::size_t>(fed_, kContextBytes);
    std::string last_sent;
    for (std::size_t n = fed_ - context; n < fed_; ++n) last_sent.push_back(static_cast<char>(sent[n].byte));
    report_ += "at " + std::to_string(host_.ElapsedUs() / kUsPerMs) + " ms, after ..." + Printable(last_sent) + "\n" +
               differences;
  }

  int Moments() const { return moments_; }
  // Empty when every moment agreed.
  std::string Report() const {
    if (differing_moments_ == 0) return "";
    return std::to_string(differing_moments_) + " of " + std::to_string(moments_) + " moments differ\n" + report_;
  }
  // True when at some moment the local screen showed rows first_row... as `texts` (blanks at
  // the end of a row left out).
  bool Showed(int first_row, const std::vector<std::string>& texts) const {
    for (const std::vector<std::string>& rows : shown_) {
      bool all = true;
      for (std::size_t n = 0; n < texts.size() && all; ++n) all = rows[static_cast<std::size_t>(first_row - 1) + n] == texts[n];
      if (all) return true;
    }
    return false;
  }

 private:
  static constexpr int kKeptDifferences = 3;
  static constexpr std::size_t kContextBytes = 120;
  static constexpr char kFormFeedByte = '\x0C';

  static std::string TrimmedRow(const std::uint8_t* cells, int row) {
    std::string text = testing_support::ScreenRowOf(cells, row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  host::FakeHost& host_;
  VtermScreen terminal_;
  FormFeed form_feed_;
  std::size_t fed_ = 0;
  int moments_ = 0;
  int differing_moments_ = 0;
  std::string report_;
  std::vector<std::vector<std::string>> shown_;
};

enum class Layout { kSplit, kSplitAfterProbe, kLine };

// Rows that the local screen showed together at some moment of the chat.
struct Shown {
  int first_row;
  std::vector<std::string> rows;
};

struct ChatCase {
  const char* name;
  Layout layout;
  std::vector<Step> steps;  // after F10, before the sysop's escape
  std::vector<Shown> shown;  // what the steps must have shown, so that they did what they say
};

struct OracleCase {
  ChatCase chat;
  CallerCharset charset;
};
void PrintTo(const OracleCase& c, std::ostream* out) {
  *out << c.chat.name << (c.charset == CallerCharset::kUtf8 ? " (UTF-8)" : " (CP437)");
}

class ChatOracle : public RemoteChatTest {
 protected:
  // A remote caller, the oracle watching from the start, and a picture on the screen:
  // coloured rows with code page 437 glyphs, row 23 filled to column 79 (with graphics), and
  // the cursor after a prompt on row 4.
  void StartWithPicture(const std::string& wrap, bool graphics, CallerCharset charset) {
    if (!wrap.empty()) settings.environment["WALLNOTE_WRAP"] = wrap;
    utf8_ = charset == CallerCharset::kUtf8;
    host.UseUtf8Line(utf8_);
    oracle_ = std::make_unique<Oracle>(host, charset, graphics ? FormFeed::kLineFeed : FormFeed::kClearsAndHomes);
    StartRemote(graphics);
    door::DoorSetColor(*door, 12, 0);
    door::DoorWriteLine(*door, "The wall before the chat \xDB\xB2\xB1\xB0");
    door::DoorSetColor(*door, 14, 1);
    door::DoorWriteLine(*door, "a second line in yellow on blue, Gr\x81\xE1" "e");
    if (graphics) {
      door::DoorSetColor(*door, 3, 0);
      door::DoorGotoXY(*door, 1, 23);
      door::DoorWrite(*door, std::string(40, '\xC4') + std::string(39, '9'));
      door::DoorGotoXY(*door, 1, 4);
    }
    door::DoorSetColor(*door, 10, 0);
    door::DoorWrite(*door, " Enter a message? y/N ");
    sent_before_chat_ = Sent().size();
  }

  // F10, the steps a second apart (the first `first_step_ms` after F10), the sysop's escape
  // and one key more that the prompt takes after the chat.
  void RunChat(const std::vector<Step>& steps, std::int64_t first_step_ms) {
    SysopPresses(kScanF10);
    std::int64_t sysop_ms = 10;  // when the sysop's last key is taken, after the start
    std::int64_t at_ms = first_step_ms;
    for (const Step& step : steps) {
      switch (step.who) {
        case Step::Who::kSysop:
          SysopTypes(step.text, at_ms - sysop_ms, kTypingGapMs);
          sysop_ms = at_ms + static_cast<std::int64_t>(step.text.size() - 1) * kTypingGapMs;
          break;
        case Step::Who::kSysopKey:
          SysopPresses(step.scan, at_ms - sysop_ms);
          sysop_ms = at_ms;
          break;
        case Step::Who::kCaller:
          CallerSendsAt(at_ms, CallersBytes(step.text));
          break;
      }
      at_ms += kStepMs;
    }
    SysopTypes("\x1b", at_ms - sysop_ms);
    SysopTypes("z", kStepMs);
    ASSERT_EQ(GetKey(), 'z') << pc->runtime.ErrorLine();
    EXPECT_FALSE(door->session.InChat);
  }

  // What the caller's terminal sends, or is sent, for code page 437 text.
  std::string CallersBytes(const std::string& text) const {
    if (!utf8_) return text;
    std::string utf8;
    for (const char c : text) host::AppendCp437AsUtf8(static_cast<std::uint8_t>(c), utf8);
    return utf8;
  }

  std::string ChatBytes() const { return SentFrom(sent_before_chat_); }

  std::unique_ptr<Oracle> oracle_;
  bool utf8_ = false;
  std::size_t sent_before_chat_ = 0;
};

class ChatOnALateWrappingTerminal : public ChatOracle, public ::testing::WithParamInterface<OracleCase> {};

TEST_P(ChatOnALateWrappingTerminal, ShowsTheLocalScreenAtEveryMoment) {
  const OracleCase& c = GetParam();
  const bool graphics = c.chat.layout == Layout::kSplit;
  StartWithPicture("vt", graphics, c.charset);
  ASSERT_TRUE(door->late_wrap.active);
  const TerminalPicture before = LocalPicture();
  std::int64_t first_step_ms = kStepMs;
  if (c.chat.layout == Layout::kSplitAfterProbe) CallerSendsAt(100, "\x1b[1;1R");
  if (c.chat.layout == Layout::kLine) first_step_ms = 5 * kStepMs;  // the probe's wait is over by then
  RunChat(c.chat.steps, first_step_ms);

  TerminalPicture wanted = before;
  if (c.chat.layout == Layout::kLine) {
    // without graphics no cursor code is sent: the cursor stays after the replay
    wanted.cursor_column = pc->console.WhereX();
    wanted.cursor_row = pc->console.WhereY();
  }
  ExpectPictureAsReplayed(LocalPicture(), wanted, "the sysop's screen after the chat");
  // the prompt writes on after the chat, in its place and colour on both screens
  door::DoorWrite(*door, "after the chat");
  pc->Present();
  EXPECT_EQ(oracle_->Report(), "");
  EXPECT_GT(oracle_->Moments(), static_cast<int>(c.chat.steps.size())) << "a moment for each step at least";
  for (const Shown& shown : c.chat.shown) {
    EXPECT_TRUE(oracle_->Showed(shown.first_row, shown.rows)) << "rows from " << shown.first_row << ": " << shown.rows[0];
  }
}

const std::string kBar = std::string(32, '\xCD') + "[ Chat Mode ]" + std::string(35, '\xCD');

const ChatCase kSplitChat{
    "SplitChat",
    Layout::kSplit,
    {
        // both sides take turns: each is coloured and placed when the other wrote last
        Sysop("Hello from the sysop"),
        Caller("hi sysop"),
        Sysop(", and more"),
        Caller("!"),
        // backspace: in a row, and at column 1 where it does nothing
        Sysop("\b\b\bMORE"),
        Caller("\b\b\r\bX"),
        // the word wrap past column 79 in each pane: the unfinished word carried to the next row
        Sysop("\r" + kRowWithBlankAt70 + "hz"),
        Caller("\r" + kRowWithBlankAt70 + "hz"),
        // the break at column 79 of a row without a blank
        Sysop("\r" + Letters(85)),
        Caller("\r" + Letters(85)),
        // the other side writes while this one stands in column 80
        Sysop("\r" + Letters(79)),
        Caller("y"),
        Sysop("Q"),
        // a blank in column 79 ends the row
        Caller("\r" + std::string(78, 'b') + " c"),
        // sysop keys inside the chat: the status line is drawn again, the chat goes on
        SysopKey(kScanF6),
        Sysop("after F6"),
        SysopKey(kScanF7),
        Caller("after F7"),
        // each pane scrolls, keeping its last four rows, and goes on wrapping after it
        Sysop(Lines("sysop row ", 1, 8) + "went on " + Letters(80)),
        Caller(Lines("caller row ", 1, 7) + "went on " + Letters(80)),
        Sysop("\b\b"),
        Caller("\b"),
    },
    {
        {1,
         {"Hello from the sysop, and mMORE", std::string(69, 'w'), "ab\x81\x94" "cdefghz", Letters(79),
          Letters(85).substr(79), Letters(79), "Qafter F6a"}},
        // after F7 the next key, the caller's, is the sysop's
        {11,
         {kBar, "hi syso", "X", std::string(69, 'w'), "ab\x81\x94" "cdefghz", Letters(79),
          Letters(85).substr(79) + "y", std::string(78, 'b'), "cfter F7"}},
        {1, {"sysop row 7", "sysop row 8", "went on", Letters(79), "b"}},
        {12, {"caller row 6", "caller row 7", "went on", Letters(79), "b"}},
        {4, {Letters(79), "", ""}},
        {15, {Letters(79), "", ""}},
    },
};

const ChatCase kLineChat{
    "LineChat",
    Layout::kLine,
    {
        // both sides write into one text; a carriage return leaves an empty line
        Sysop("hello from the sysop"),
        Caller(" and hi from the caller\r"),
        // backspace: the bare byte rubs out locally, and so on the caller's terminal
        Sysop("oops\b\b\b\bwell"),
        Caller(" x\b\b"),
        // past column 80: the unfinished word moves to the next line
        Sysop(" " + std::string(50, 'q') + " " + kRowWithBlankAt70.substr(60) + " tail"),
        Caller("\r" + std::string(70, 'c') + " \x81\x94wordier"),
        // a line without a blank runs into column 80 and wraps there
        Sysop("\r" + Letters(85)),
        // a sysop key inside the chat
        SysopKey(kScanF6),
        Caller("after F6 "),
        Sysop("\rthe end"),
    },
    {
        {6, {"hello from the sysop and hi from the caller", ""}},
        {8, {"well " + std::string(50, 'q') + " " + kRowWithBlankAt70.substr(60), "tail", "",
             std::string(70, 'c'), "\x81\x94wordier", "", Letters(80), Letters(85).substr(80) + "after F6", "",
             "the end"}},
    },
};

// The split chat for a caller without graphics whose terminal answered the probe.
ChatCase SplitChatAfterTheProbe() {
  ChatCase chat = kSplitChat;
  chat.name = "SplitChatForATerminalThatAnsweredTheProbe";
  chat.layout = Layout::kSplitAfterProbe;
  return chat;
}

std::vector<OracleCase> OracleCases() {
  std::vector<OracleCase> cases;
  for (const ChatCase& chat : {kSplitChat, SplitChatAfterTheProbe(), kLineChat}) {
    cases.push_back(OracleCase{chat, CallerCharset::kCp437});
    cases.push_back(OracleCase{chat, CallerCharset::kUtf8});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Chats, ChatOnALateWrappingTerminal, ::testing::ValuesIn(OracleCases()),
                         [](const ::testing::TestParamInfo<OracleCase>& param) {
                           return std::string(param.param.chat.name) +
                                  (param.param.charset == CallerCharset::kUtf8 ? "Utf8" : "Cp437");
                         });

// A split chat run by a door of its own, so that one test can set runs side by side.
class SplitChatRun : public ChatOracle {
 public:
  SplitChatRun(const std::string& wrap, CallerCharset charset) {
    StartWithPicture(wrap, true, charset);
    RunChat(kSplitChat.steps, kStepMs);
    bytes = ChatBytes();
    for (const Shown& shown : kSplitChat.shown) {
      if (!oracle_->Showed(shown.first_row, shown.rows)) missed += "rows from " + std::to_string(shown.first_row) + "\n";
    }
    after = LocalPicture();
  }
  void TestBody() override {}

  std::string bytes;
  std::string missed;  // what the sysop's screen should have shown and did not
  TerminalPicture after;
};

// For an ANSI-BBS caller the chat goes out as the door writes it: the default and the
// explicit bbs setting send the same bytes, a UTF-8 caller gets those bytes transcoded, and
// only the late-wrap rewrite changes them, never what the sysop sees.
TEST(ChatInBbsMode, SendsTheDoorsOwnBytes) {
  const SplitChatRun plain("", CallerCharset::kCp437);
  ASSERT_FALSE(plain.bytes.empty());
  ASSERT_NE(plain.bytes.find("\x1b[11;1H\x1b[0;1;33;40m" + std::string(80, '\xCD')), std::string::npos)
      << "the split chat's bar as the door draws it";

  const SplitChatRun explicit_bbs("bbs", CallerCharset::kCp437);
  EXPECT_EQ(explicit_bbs.bytes, plain.bytes);

  const SplitChatRun utf8("bbs", CallerCharset::kUtf8);
  std::string transcoded;
  for (const char c : plain.bytes) host::AppendCp437AsUtf8(static_cast<std::uint8_t>(c), transcoded);
  EXPECT_EQ(utf8.bytes, transcoded);

  const SplitChatRun late("vt", CallerCharset::kCp437);
  EXPECT_NE(late.bytes, plain.bytes);
  EXPECT_EQ(late.missed, "");
  EXPECT_EQ(plain.missed, "");
  ExpectPictureAsReplayed(late.after, plain.after, "the sysop's screen after the late-wrap chat");
}

}  // namespace
