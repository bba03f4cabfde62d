/*
 * Stamps events with local time and node and appends them as UTF-8 lines to one log file. The
 * constructor alone decides whether logging is on, and Write does nothing while it is off. Quoted
 * returns code page 437 text still, because Write converts the whole event.
 */
#include "pc/event_log.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "host/ascii.h"
#include "host/system/log_file.h"
#include "host/terminal/cp437.h"
#include "host/time_units.h"
#include "pc/dos.h"
#include "pc/pc.h"

namespace pc {

namespace {

using namespace host::ascii;
constexpr std::int64_t kUsPerSecond = 1'000'000;
using host::kSecondsPerDay;

std::string Printable(std::string_view cp437_text) {
  return host::Cp437ToUtf8(WithControlBytesShown(cp437_text));
}

}  // namespace

EventLog::EventLog(std::string_view path, const std::string& working_directory,
                   std::function<std::int64_t()> local_time_us)
    : local_time_us_(std::move(local_time_us)) {
  if (path.empty()) return;
  // With working directory "/bbs", "logs/a.txt" becomes "/bbs/logs/a.txt"; with an empty one it
  // stays relative.
  path_ = path.front() == '/' || working_directory.empty() ? std::string(path) : working_directory + "/" + std::string(path);
  const int error = host::CheckLogFile(path_);
  if (error != 0) {
    host::TellOnStandardError("cannot log to " + path_ + ": " + std::strerror(error) + " (" +
                              std::string(kSettingName) + "); the door runs without a log");
    // path_ keeps the refused name here, so a filled Path() does not mean that Active() is true.
    return;
  }
  writer_ = host::LogWriter(path_);
  active_ = true;
}

std::string EventLog::Quoted(std::string_view cp437_text) {
  std::string quoted = "\"";
  for (const char c : cp437_text) {
    if (c == '"' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

void EventLog::Write(std::string_view event) {
  if (!active_) return;
  const std::int64_t local_us = local_time_us_();
  const DosDate date = DateOfLocalTime(local_us);
  std::int64_t second_of_day = (local_us / kUsPerSecond) % kSecondsPerDay;
  // The remainder takes the dividend's sign: -1'000'000 microseconds gives -1, which becomes
  // 86399, or 23:59:59.
  if (second_of_day < 0) second_of_day += kSecondsPerDay;
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d node %d ", date.year, date.month, date.day,
                static_cast<int>(second_of_day / 3600), static_cast<int>(second_of_day / 60 % 60),
                static_cast<int>(second_of_day % 60), static_cast<int>(node_));
  std::string line = stamp;
  line += Printable(event);
  // Added after Printable, which would replace it as a control byte.
  line += '\n';
  writer_.Append(line);
}

}  // namespace pc
