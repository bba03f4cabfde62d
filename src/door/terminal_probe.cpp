/*
 * Settles how the door writes to and reads from a remote terminal, leaving the result in
 * door.late_wrap.active and door.caller_keys.utf8. ChooseTerminalModes applies explicit settings
 * first, then sends the remaining questions in one write and reads the reports in the same order.
 * ReadReport gathers one report byte by byte under time and length bounds, and ParseReport checks
 * its form. The port must already be open and the drop file read, since the questions depend on
 * the session and travel over the line.
 */
#include "door/terminal_probe.h"

#include <optional>
#include <string>

#include "door/ansi_probe.h"
#include "door/door.h"
#include "door/late_wrap.h"
#include "door/output.h"
#include "host/ascii.h"
#include "host/line/utf8_line.h"
#include "machine/com_port.h"

namespace door {

namespace {

using namespace host::ascii;
constexpr std::uint16_t kAnswerByte_s = 1;  // each byte after the first, and a later report
constexpr int kAnswerMostBytes = 16;        // ESC [ row ; col R, with room for long numbers
constexpr int kDrainMostBytes = 256;        // of an answer that was not taken
constexpr std::int16_t kTimedOut = -1;
constexpr std::uint8_t kReportIntroducer = '[';
constexpr std::uint8_t kReportSeparator = ';';
constexpr std::uint8_t kReportEnd = 'R';
constexpr int kMostNumber = 999;
constexpr int kLateWrapRow = 1;
constexpr int kUtf8Column = 2;

// Holds a parsed report. ParseReport accepts one without a column because the wrap answer needs
// the row alone; as a charset answer its column 0 does not match kUtf8Column, so utf8 is set to
// false.
struct CursorReport {
  int row = 0;
  int column = 0;  // 0 when the report has none
};

// kSilence means that not even a first byte came, so nothing is left to drain. kBad means that
// something came, and its tail may still be on the way.
enum class Answer { kReport, kSilence, kBad };

// Reads decimal digits from text[at]; false when there are none or the number is too big.
bool ReadNumber(const std::string& text, std::size_t& at, int& number) {
  const std::size_t first = at;
  number = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    number = number * 10 + (text[at] - '0');
    // Tested after each digit, so number reaches at most 999 * 10 + 9 = 9999 before it is refused
    // and cannot overflow, however many digits arrive.
    if (number > kMostNumber) return false;
    ++at;
  }
  return at > first;
}

// "[row" or "[row;column", as the bytes between ESC and R.
std::optional<CursorReport> ParseReport(const std::string& text) {
  if (text.empty() || static_cast<std::uint8_t>(text[0]) != kReportIntroducer) return std::nullopt;
  CursorReport report;
  std::size_t at = 1;
  if (!ReadNumber(text, at, report.row)) return std::nullopt;
  if (at == text.size()) return report;
  if (static_cast<std::uint8_t>(text[at]) != kReportSeparator) return std::nullopt;
  ++at;
  // The column must end the text: "[2;3" gives row 2 and column 3, while "[2;" and "[2;3;4" are
  // refused.
  if (!ReadNumber(text, at, report.column) || at != text.size()) return std::nullopt;
  return report;
}

// One cursor report, its first byte within first_wait_s.
Answer ReadReport(Door& door, std::uint16_t first_wait_s, CursorReport& report) {
  const std::int16_t first = TimedReadByte(door, first_wait_s);
  if (first == kTimedOut) return Answer::kSilence;
  if (first != kEscape) return Answer::kBad;
  std::string answer;
  // The R counts towards the bound, so at most 15 bytes may stand between ESC and R.
  for (int n = 0; n < kAnswerMostBytes; ++n) {
    const std::int16_t byte = TimedReadByte(door, kAnswerByte_s);
    if (byte == kTimedOut) return Answer::kBad;
    if (byte == kReportEnd) {
      const std::optional<CursorReport> parsed = ParseReport(answer);
      if (!parsed.has_value()) return Answer::kBad;
      report = *parsed;
      return Answer::kReport;
    }
    answer.push_back(static_cast<char>(byte));
  }
  return Answer::kBad;
}

// Reads until a second passes without a byte, the carrier drops or the bound is reached, so that
// leftovers of a report are not taken for the caller's keys.
void ThrowAwayTheRest(Door& door) {
  machine::Machine& m = door.machine;
  for (int n = 0; n < kDrainMostBytes && machine::ComCarrier(m) && TimedReadByte(door, kAnswerByte_s) != kTimedOut;
       ++n) {
  }
}

// The returned view points into value, so the caller's optional must outlive every use of the
// view.
std::string_view Setting(Door& door, std::string_view name, std::optional<std::string>& value) {
  value = door.pc.dos.GetEnv(name);
  return value.has_value() ? std::string_view(*value) : std::string_view();
}

}  // namespace

void ChooseTerminalModes(Door& door) {
  if (!door.session.Remote()) return;
  std::optional<std::string> wrap_value;
  std::optional<std::string> charset_value;
  const WrapMode wrap = ParseWrapSetting(Setting(door, kWrapSettingName, wrap_value));
  const host::CharsetSetting charset =
      host::ParseCharsetSetting(Setting(door, host::kCharsetSettingName, charset_value));
  if (wrap == WrapMode::kVt) door.late_wrap.active = true;
  const bool ask_wrap = wrap == WrapMode::kAuto && door.session.Graphics;
  const bool ask_charset = charset == host::CharsetSetting::kAuto && door.session.Graphics;
  if (!ask_wrap && !ask_charset) return;

  // Emptied before asking, because ReadReport judges the first byte it gets: a key typed earlier
  // would make the answer kBad.
  machine::Machine& m = door.machine;
  while (machine::ComCarrier(m) && machine::ComCharReady(m)) machine::ComReadByte(m);
  std::string questions;
  if (ask_wrap) questions += kWrapQuestion;
  if (ask_charset) questions += kCharsetQuestion;
  RemoteWrite(door, questions);

  CursorReport wrap_report;
  CursorReport charset_report;
  Answer answer = ReadReport(door, AnswerWait_s(door.session), ask_wrap ? wrap_report : charset_report);
  const bool wrap_answered = ask_wrap && answer == Answer::kReport;
  // Both questions left together, so the second report gets only the short wait. After a failed
  // first report this read is skipped and answer keeps the failure, which also makes
  // charset_answered false.
  if (ask_wrap && ask_charset && answer == Answer::kReport) answer = ReadReport(door, kAnswerByte_s, charset_report);
  const bool charset_answered = ask_charset && answer == Answer::kReport;
  if (answer == Answer::kBad) ThrowAwayTheRest(door);
  if (wrap_answered) door.late_wrap.active = wrap_report.row == kLateWrapRow;
  if (charset_answered) door.caller_keys.utf8 = charset_report.column == kUtf8Column;
}

}  // namespace door
