/*
 * Runs one reader in a fresh WallRun and collects how it ended. The two text functions then make
 * its message or error line fit for a problem line.
 */
#include "sysop/check/reader_run.h"

#include "door/door_error.h"
#include "pc/runtime.h"

namespace wall::check {

ReaderRun RunReader(host::Host& host, const pc::PcSettings& settings, const std::function<void(Wall&)>& read) {
  ReaderRun result;
  result.records = std::make_unique<WallRun>(host, settings);
  Wall& wall = result.records->wall;
  // The flag is set after the reader returns, so a reader that ends the program part-way leaves it
  // false.
  result.exit_code = result.records->RunToEnd([&] {
    read(wall);
    result.finished = true;
  });
  const pc::Runtime& runtime = result.records->door_run.pc.runtime;
  result.notice = runtime.Notice();
  result.error_line = runtime.ErrorLine();
  return result;
}

std::string MessageText(std::string_view notice) {
  // One mark and one "!" are taken off at most, but all the leading blanks.
  if (!notice.empty() && notice.front() == door::kMessageMark) notice.remove_prefix(1);
  while (!notice.empty() && notice.front() == ' ') notice.remove_prefix(1);
  if (!notice.empty() && notice.back() == '!') notice.remove_suffix(1);
  return std::string(notice);
}

std::string ErrorText(std::string_view line) {
  constexpr std::string_view kProgram = "wallnote: ";
  if (line.substr(0, kProgram.size()) == kProgram) line.remove_prefix(kProgram.size());
  return std::string(line);
}

}  // namespace wall::check
