// The sysop's log (WALLNOTE_LOG=PATH): one line per event, each starting with the local date
// and time and the node, appended to a file that several doors may share. It holds what
// happened and who (a caller's or an author's name), never a secret or a message's text:
// the events are written by their callers with that in mind.
//
// Without the setting nothing is logged. A file that cannot be appended to at the start (a
// missing folder, no permission) is said once on standard error, and the door runs on
// without a log; a line that cannot be written later (a full disk, a FIFO that nobody reads)
// is dropped without waiting, and counted in the next line that is written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/system/log_file.h"

namespace pc {

class EventLog {
 public:
  // The setting that names the log file.
  static constexpr std::string_view kSettingName = "WALLNOTE_LOG";

  // `path` is a host path; a relative one is taken from `working_directory`. An empty path
  // logs nothing. `local_time_us` gives the local wall-clock time (microseconds since
  // 1970-01-01 00:00 local time).
  EventLog(std::string_view path, const std::string& working_directory, std::function<std::int64_t()> local_time_us);

  // The node that every later line names (the drop file's node number; 0 for none).
  void SetNode(std::int32_t node) { node_ = node; }
  // Appends "YYYY-MM-DD HH:MM:SS node N " and the event. The event is code page 437 text;
  // it is written as UTF-8, with control bytes as "?", on one line.
  void Write(std::string_view event);
  // True when lines go to a file.
  bool Active() const { return active_; }
  const std::string& Path() const { return path_; }

  // The event's text as it appears in the log: a name in double quotes, with '"' and '\'
  // escaped by a backslash.
  static std::string Quoted(std::string_view cp437_text);

 private:
  std::string path_;
  bool active_ = false;
  std::int32_t node_ = 0;
  host::LogWriter writer_{""};
  std::function<std::int64_t()> local_time_us_;
};

}  // namespace pc
