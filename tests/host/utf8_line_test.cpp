// A UTF-8 caller's line: the setting and the locale, every code page 437 byte out and back,
// invalid UTF-8 of every kind, a sequence cut between reads, and a line slower than the door.
#include "host/line/utf8_line.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/fake_host.h"
#include "host/line/line_settings.h"
#include "host/linux_host.h"
#include "host/system/linux_signals.h"
#include "line_test_support.h"

namespace {

struct SettingCase {
  const char* value;
  host::CharsetSetting setting;
};

// An unknown value falls back to code page 437, not to auto. The whole word has to match: "utf" is
// not accepted as a beginning of "utf8".
TEST(CharsetSetting, IsReadInAnyCaseEmptyIsAutoAndUnknownIsCp437) {
  const SettingCase cases[] = {{"", host::CharsetSetting::kAuto},     {"cp437", host::CharsetSetting::kCp437},
                               {"utf8", host::CharsetSetting::kUtf8},  {"UTF-8", host::CharsetSetting::kUtf8},
                               {"Utf8", host::CharsetSetting::kUtf8},  {"auto", host::CharsetSetting::kAuto},
                               {"AUTO", host::CharsetSetting::kAuto},  {"latin1", host::CharsetSetting::kCp437},
                               {"utf", host::CharsetSetting::kCp437}};
  for (const SettingCase& c : cases) EXPECT_EQ(host::ParseCharsetSetting(c.value), c.setting) << c.value;
}

// The environment is passed in as a map, so the cases do not depend on the variables of the
// process that runs the tests.
struct LocaleCase {
  const char* name;
  std::map<std::string, std::string> environment;
  bool utf8;
};

// Only the deciding variable is looked at: LC_CTYPE=C gives false even though LANG names UTF-8. An
// empty value counts as not set, and both spellings, "UTF-8" and "utf8", are recognised.
TEST(CharsetLocale, TheFirstOfLcAllLcCtypeAndLangThatIsSetDecides) {
  const LocaleCase cases[] = {
      {"Nothing", {}, false},
      {"Lang", {{"LANG", "en_US.UTF-8"}}, true},
      {"LangLowerCase", {{"LANG", "de_DE.utf8"}}, true},
      {"LangLatin1", {{"LANG", "de_DE.ISO-8859-1"}}, false},
      {"CtypeBeforeLang", {{"LC_CTYPE", "C"}, {"LANG", "en_US.UTF-8"}}, false},
      {"AllBeforeCtype", {{"LC_ALL", "C.UTF-8"}, {"LC_CTYPE", "C"}}, true},
      {"EmptyAllIsPassedOver", {{"LC_ALL", ""}, {"LANG", "C.UTF-8"}}, true},
      {"Posix", {{"LC_ALL", "POSIX"}}, false},
  };
  for (const LocaleCase& c : cases) EXPECT_EQ(host::LocaleIsUtf8(c.environment), c.utf8) << c.name;
}

TEST(CharsetChoice, AutoIsUtf8OnlyForAStdioCallerInAUtf8Locale) {
  using host::Charset;
  using host::CharsetSetting;
  // Auto needs both flags to be true, and either one being false gives code page 437. The explicit
  // settings are tried with flags that point the other way, to show that they win.
  EXPECT_EQ(host::ChooseCharset(CharsetSetting::kAuto, true, true), Charset::kUtf8);
  EXPECT_EQ(host::ChooseCharset(CharsetSetting::kAuto, true, false), Charset::kCp437);
  EXPECT_EQ(host::ChooseCharset(CharsetSetting::kAuto, false, true), Charset::kCp437);
  EXPECT_EQ(host::ChooseCharset(CharsetSetting::kUtf8, false, false), Charset::kUtf8);
  EXPECT_EQ(host::ChooseCharset(CharsetSetting::kCp437, true, true), Charset::kCp437);
}

// The output may be longer than the input: 0xC9 becomes the three bytes E2 95 94, while an ASCII
// byte stays one.
std::string Encoded(const std::string& cp437) {
  std::string out;
  for (const char c : cp437) host::AppendCp437AsUtf8(static_cast<std::uint8_t>(c), out);
  return out;
}

// Each call starts with a fresh decoder, so no unfinished sequence leaks from one case into the
// next. A byte may yield nothing, one byte or two: in E2 96 41 the first two yield nothing, and
// the 'A' yields both the "?" for the broken sequence and itself.
std::string Decoded(const std::string& utf8) {
  host::Utf8Decoder decoder;
  std::string out;
  for (const char c : utf8) {
    std::uint8_t bytes[host::Utf8Decoder::kMostOutPerByte];
    const std::size_t count = decoder.Take(static_cast<std::uint8_t>(c), bytes);
    out.append(reinterpret_cast<const char*>(bytes), count);
  }
  return out;
}

TEST(Utf8Out, ControlsAndAsciiStayBytesAndTheRestIsItsGlyph) {
  // The count-and-char constructor makes a string of one byte even for NUL, which a C string would
  // lose.
  for (int byte = 0; byte < 0x80; ++byte) EXPECT_EQ(Encoded(std::string(1, static_cast<char>(byte))), std::string(1, static_cast<char>(byte)));
  // ESC, CR, LF and the bytes 0x11 and 0x13 have to pass unchanged, or colour sequences and flow
  // control would turn into pictures. Only the three frame bytes grow.
  EXPECT_EQ(Encoded("\x1b[0;1;31;40m\xC9\xCD\xBB\r\n\x11\x13"),
            "\x1b[0;1;31;40m\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\r\n\x11\x13");
  // The length of the form varies: the two blocks take three bytes each, the accented letter and
  // the no-break space two.
  EXPECT_EQ(Encoded("\xDB\xB0\x82\xFF"), "\xE2\x96\x88\xE2\x96\x91\xC3\xA9\xC2\xA0");
}

// What the door sends a UTF-8 caller, typed back, is the door's byte again.
TEST(Utf8Out, EveryHighByteComesBackAsItself) {
  // The counter is an int because an 8-bit one could not pass 0xFF and the loop would not end. A
  // round trip for all 128 values also shows that no two of them share a UTF-8 form.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(Decoded(Encoded(one)), one) << "byte " << byte;
  }
}

struct DecodeCase {
  const char* name;
  std::string utf8;
  std::string cp437;
};
void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class Utf8In : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8In, DecodesToCp437OrQuestionMarks) { EXPECT_EQ(Decoded(GetParam().utf8), GetParam().cp437); }

INSTANTIATE_TEST_SUITE_P(
    Input, Utf8In,
    ::testing::Values(
        DecodeCase{"Ascii", "Hello\r", "Hello\r"},
        DecodeCase{"Accents", "Gr\xC3\xBC\xC3\x9F" "e", "Gr\x81\xE1" "e"},
        DecodeCase{"Blocks", "\xE2\x96\x88\xE2\x95\x90", "\xDB\xCD"},
        DecodeCase{"NoCp437Form", "\xE2\x82\xAC", "?"},
        DecodeCase{"Emoji", "\xF0\x9F\x98\x80!", "?!"},
        // glyphs of control bytes would become the control bytes: never
        DecodeCase{"ArrowIsNoEscape", "\xE2\x86\x90", "?"},
        DecodeCase{"SmileIsNoCtrlA", "\xE2\x98\xBA", "?"},
        DecodeCase{"HouseIsNoDelete", "\xE2\x8C\x82", "?"},
        DecodeCase{"LoneContinuation", "a\x80" "b", "a?b"},
        DecodeCase{"TwoLoneContinuations", "\xBF\x80", "??"},
        DecodeCase{"OverlongSlash", "\xC0\xAF", "??"},
        DecodeCase{"OverlongThreeBytes", "\xE0\x80\xAF", "???"},
        DecodeCase{"OverlongFourBytes", "\xF0\x80\x80\xAF", "????"},
        DecodeCase{"Surrogate", "\xED\xA0\x80", "???"},
        DecodeCase{"BeyondU10FFFF", "\xF4\x90\x80\x80", "????"},
        DecodeCase{"ByteThatStartsNothing", "\xFF\xFE\xF8", "???"},
        DecodeCase{"BrokenOffByAscii", "\xE2\x96" "A", "?A"},
        DecodeCase{"BrokenOffByANewSequence", "\xC3\xC3\xA9", "?\x82"},
        DecodeCase{"NulStays", std::string("\0x", 2), std::string("\0x", 2)}),
    [](const ::testing::TestParamInfo<DecodeCase>& param) { return std::string(param.param.name); });

// The decoder keeps its state between bytes: any stream decodes alike fed whole or in pieces.
TEST(Utf8In, FedWholeOrInPiecesAlike) {
  // The fixed seed gives the same stream on each run, so a failure can be repeated.
  std::mt19937 random(437);
  std::uniform_int_distribution<int> byte(0, 255);
  // Valid glyphs come first; the random bytes after them bring in stray, broken and impossible
  // sequences.
  std::string stream = Encoded("\xC9\xCD\xBB abc \x82\xDB");
  for (int i = 0; i < 4000; ++i) stream.push_back(static_cast<char>(byte(random)));
  const std::string whole = Decoded(stream);
  host::Utf8Decoder decoder;
  std::string pieces;
  for (std::size_t at = 0; at < stream.size();) {
    // Pieces are one to seven bytes long, since the remainder of a division by 7 is 0 to 6, and
    // the last is cut to what is left of the stream.
    const std::size_t length = std::min<std::size_t>(stream.size() - at, 1 + static_cast<std::size_t>(byte(random) % 7));
    for (std::size_t i = at; i < at + length; ++i) {
      std::uint8_t out[2];
      const std::size_t count = decoder.Take(static_cast<std::uint8_t>(stream[i]), out);
      pieces.append(reinterpret_cast<const char*>(out), count);
    }
    at += length;
  }
  EXPECT_EQ(pieces, whole);
}

class Utf8Line : public ::testing::Test {
 protected:
  // The clock is a plain member that the lambda reads at each call, so a test moves time by
  // assigning to it. The order of the members matters: `line` is built on `scripted`, which reads
  // `now_us`.
  std::int64_t now_us = 0;
  host::ScriptedLine scripted{[this] { return now_us; }};
  host::Utf8CallerLine line{scripted};

  // Reads until nothing more comes. A result of 0 means nothing for now, not the end of the line,
  // so a test can move the clock and call again. `chunk` must not exceed the 16 bytes of the
  // buffer.
  std::string ReceiveAll(std::size_t chunk) {
    std::string out;
    std::uint8_t buffer[16];
    while (true) {
      const std::size_t got = line.Receive(buffer, chunk);
      if (got == 0) return out;
      out.append(reinterpret_cast<const char*>(buffer), got);
    }
  }
};

// A sequence cut at the end of a read waits for its rest.
TEST_F(Utf8Line, ASequenceCutBetweenReadsWaitsForItsRest) {
  scripted.ArriveAt(0, "x\xE2\x96");
  scripted.ArriveAt(100, "\x88y");
  // E2 96 is a good beginning, so it is held back without a "?". Once the clock reaches 100, the
  // 88 completes it to the full block, 0xDB.
  EXPECT_EQ(ReceiveAll(8), "x");
  now_us = 100;
  EXPECT_EQ(ReceiveAll(8), "\xDBy");
}

// However small the reads, nothing decoded is lost, the extra "?" of a broken sequence included.
TEST_F(Utf8Line, ReadsOfOneByteLoseNothing) {
  // The 'A' after E2 96 decodes to two bytes, but the buffer is offered with room for one; the
  // second must be kept for the next call.
  const std::string typed = "\xE2\x96" "A\xC3\xA9\x80Z";
  scripted.ArriveAt(0, typed);
  EXPECT_EQ(ReceiveAll(1), Decoded(typed));
  // The expected text is also written out, so that the comparison above does not rest on the
  // decoder agreeing with itself.
  EXPECT_EQ(Decoded(typed), "?A\x82?Z");
}

// A line that takes one byte a call: each code page 437 byte is taken whole, its UTF-8 form
// goes out in order, and CTS is off while a part of it is still held.
class OneByteAtATimeLine : public host::CallerLine {
 public:
  std::size_t Receive(std::uint8_t*, std::size_t) override { return 0; }
  // Takes the first byte and leaves the rest to the sender, who must offer it again. While `open`
  // is false it takes nothing, as a line with CTS off would.
  std::size_t Send(const std::uint8_t* data, std::size_t length) override {
    if (length == 0 || !open) return 0;
    sent.push_back(static_cast<char>(data[0]));
    return 1;
  }
  void Flush() override {}
  bool Carrier() override { return true; }
  bool ClearToSend() override { return open; }
  void SetSpeed(std::int32_t) override {}
  void SetModemControl(bool, bool) override {}
  std::string sent;
  bool open = true;
};

TEST(Utf8LineOut, ASlowLineGetsEveryByteInOrder) {
  OneByteAtATimeLine slow;
  host::Utf8CallerLine line(slow);
  const std::string door_bytes = "A\xC9\xCD\xBB\r\n";
  std::size_t offered = 0;
  int calls = 0;
  // The bound on the calls turns a line that stops taking bytes into a failure instead of an
  // endless loop.
  while (offered < door_bytes.size() && ++calls < 100) {
    // What is returned counts the door's bytes, not the UTF-8 bytes sent, so it can be added
    // directly to the offset.
    offered += line.Send(reinterpret_cast<const std::uint8_t*>(door_bytes.data()) + offered, door_bytes.size() - offered);
  }
  line.Flush();
  // The tail may still be held when the loop ends. Each Flush gives the slow line another chance
  // to take a byte, and ten are more than one glyph needs.
  for (int i = 0; i < 10; ++i) line.Flush();
  EXPECT_EQ(slow.sent, Encoded(door_bytes));

  slow.open = false;
  const std::uint8_t box = 0xC9;
  EXPECT_EQ(line.Send(&box, 1), 1u) << "taken, its three bytes held";
  EXPECT_FALSE(line.ClearToSend());
  EXPECT_EQ(line.Send(&box, 1), 0u) << "nothing more while a byte is held";
  slow.open = true;
  // ClearToSend is more than a question: it also pushes out held bytes. Of E2 95 94 one goes out
  // per call, so the first two calls leave something behind and the third finds the line free.
  // Swapping or dropping one of these checks would change the results of the others.
  EXPECT_FALSE(line.ClearToSend()) << "one of the three went out";
  EXPECT_FALSE(line.ClearToSend());
  EXPECT_TRUE(line.ClearToSend()) << "the held bytes went out";
  EXPECT_EQ(slow.sent, Encoded(door_bytes + "\xC9"));
}

// The Linux host puts a caller's line in UTF-8 as WALLNOTE_CHARSET and the locale say.
struct HostCharsetCase {
  const char* name;
  std::map<std::string, std::string> environment;
  bool stdio;  // the caller on stdio (pipes), else on a raw socket
  bool utf8;
};
void PrintTo(const HostCharsetCase& c, std::ostream* out) { *out << c.name; }

class HostCharset : public ::testing::TestWithParam<HostCharsetCase> {
 protected:
  void SetUp() override { host::InstallSignalHandlers(); }
};

TEST_P(HostCharset, TheLineCarriesTheDoorsBytesAsTheSettingSays) {
  const HostCharsetCase& c = GetParam();
  // The sockets and the pipes are set up for every case, though only one of them carries the
  // caller.
  line_test::SocketPair pair;
  int pipe_in[2];
  int pipe_out[2];
  ASSERT_EQ(pipe(pipe_in), 0);
  ASSERT_EQ(pipe(pipe_out), 0);
  line_test::Fd in_read(pipe_in[0]), in_write(pipe_in[1]), out_read(pipe_out[0]), out_write(pipe_out[1]);
  std::map<std::string, std::string> environment = c.environment;
  // The number of the descriptor is known only at run time, so the entry is added to a copy of the
  // environment of the case.
  environment["WALLNOTE_COM1"] = c.stdio ? "stdio" : "fd:" + std::to_string(pair.door.get()) + ":raw";
  host::LinuxHost door(in_read.get(), out_write.get(), false, nullptr, host::LineChoicesFromEnvironment(environment));
  std::string failure;
  host::CallerLine* line = door.OpenLine(1, failure);
  ASSERT_NE(line, nullptr) << failure;
  // The host holds the reading end of one pipe and the writing end of the other, so the caller
  // uses the opposite ends. A socket serves both directions.
  const int caller_reads = c.stdio ? out_read.get() : pair.caller.get();
  const int caller_writes = c.stdio ? in_write.get() : pair.caller.get();

  const std::string frame = "\xC9\xCD\xBB";
  ASSERT_EQ(line->Send(reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size()), frame.size());
  line->Flush();
  // The three frame bytes arrive as nine in UTF-8 and as three otherwise, and the read asks for
  // exactly that many.
  const std::string expected_out = c.utf8 ? Encoded(frame) : frame;
  EXPECT_EQ(line_test::ReadExactly(caller_reads, expected_out.size()), expected_out);

  ASSERT_TRUE(line_test::WriteAll(caller_writes, "\xC3\xA9"));
  // Returns to the test when input is there or after five seconds at the latest, so a byte that
  // got lost makes the check fail instead of hanging.
  door.WaitForInput(door.MonotonicUs() + 5'000'000);
  std::uint8_t bytes[4];
  const std::size_t got = line->Receive(bytes, sizeof bytes);
  // The same two bytes are one accented letter, 0x82, on a UTF-8 line and stay two bytes on the
  // other.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), got), c.utf8 ? "\x82" : "\xC3\xA9");
  door.Finish(host::ScreenImage{});
}

// The locale counts only on stdio and only under auto: a socket with a UTF-8 LANG keeps the bytes
// as they are, while an explicit utf8 works on a socket with no locale set.
INSTANTIATE_TEST_SUITE_P(
    Settings, HostCharset,
    ::testing::Values(HostCharsetCase{"DefaultIsAutoOnStdioInAUtf8Locale", {{"LANG", "C.UTF-8"}}, true, true},
                      // the door asks a socket's terminal itself; the host's line carries its bytes
                      HostCharsetCase{"DefaultOnASocketLeavesTheBytes", {{"LANG", "C.UTF-8"}}, false, false},
                      HostCharsetCase{"Cp437OnStdio", {{"WALLNOTE_CHARSET", "cp437"}, {"LANG", "C.UTF-8"}}, true, false},
                      HostCharsetCase{"Utf8OnASocket", {{"WALLNOTE_CHARSET", "utf8"}}, false, true},
                      HostCharsetCase{"Utf8OnStdio", {{"WALLNOTE_CHARSET", "UTF-8"}}, true, true},
                      HostCharsetCase{"AutoOnStdioInAUtf8Locale", {{"WALLNOTE_CHARSET", "auto"}, {"LANG", "C.UTF-8"}}, true, true},
                      HostCharsetCase{"AutoOnStdioInTheCLocale", {{"WALLNOTE_CHARSET", "auto"}, {"LC_ALL", "C"}}, true, false},
                      HostCharsetCase{"AutoOnASocket", {{"WALLNOTE_CHARSET", "auto"}, {"LANG", "C.UTF-8"}}, false, false}),
    [](const ::testing::TestParamInfo<HostCharsetCase>& param) { return std::string(param.param.name); });

}  // namespace
