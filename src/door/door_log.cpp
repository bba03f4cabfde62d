/*
 * Turns session events into single log lines: an event name, then key=value fields, with names and
 * reasons passed through pc::EventLog::Quoted. The functions keep no state and take what they
 * report from the session, the runtime and their arguments. The end line relies on the runtime's
 * final state and end_reason, so both must be settled before it is written.
 */
#include "door/door_log.h"

#include <string>

namespace door {

namespace {

constexpr std::string_view kErrorLinePrefix = "wallnote: ";
constexpr char kBell = '\x07';
constexpr char kMark = '\xFE';

// A door-layer message as a reason: without its bells and its square, and trimmed.
std::string ReasonOfNotice(std::string_view notice) {
  std::string reason;
  for (const char c : notice) {
    if (c != kBell && c != kMark) reason.push_back(c);
  }
  const std::size_t first = reason.find_first_not_of(' ');
  // Only leading blanks are cut. A notice of nothing but bells, squares and blanks gives an empty
  // reason.
  return first == std::string::npos ? std::string() : reason.substr(first);
}

// The first match wins, so the order ranks the causes: a signal hides a run-time error, and a
// notice hides end_reason.
std::string Reason(const Door& door) {
  const pc::Runtime& runtime = door.pc.runtime;
  // The exit code of a signal is 128 plus its number, so 143 gives "signal 15".
  if (runtime.EndedBySignal()) return "signal " + std::to_string(runtime.ExitCode() - 128);
  if (runtime.EndedByRunTimeError()) return "run-time error";
  if (!runtime.Notice().empty()) return ReasonOfNotice(runtime.Notice());
  if (!door.end_reason.empty()) return door.end_reason;
  return "ended";
}

}  // namespace

void LogSessionStart(Door& door) {
  const DoorSession& s = door.session;
  door.pc.log.SetNode(s.NodeNumber);
  std::string event = "start caller=" + pc::EventLog::Quoted(s.UserName.view()) +
                      " level=" + std::to_string(s.SecurityLevel);
  if (!s.Remote()) {
    event += " line=local";
  } else {
    event += " line=COM" + std::to_string(s.ComPort) + " speed=" + std::to_string(s.BaudRate);
  }
  door.pc.log.Write(event);
}

void LogPostSaved(Door& door, std::string_view author) {
  door.pc.log.Write("post saved author=" + pc::EventLog::Quoted(author));
}

void LogPacketsImported(Door& door, int packet_count) {
  door.pc.log.Write("packets imported count=" + std::to_string(packet_count));
}

void LogPacketDistributed(Door& door, std::string_view packet_name, int node_count) {
  door.pc.log.Write("packet distributed file=" + pc::EventLog::Quoted(packet_name) +
                    " nodes=" + std::to_string(node_count));
}

void LogSessionEnd(Door& door) {
  const pc::Runtime& runtime = door.pc.runtime;
  std::string_view error = runtime.ErrorLine();
  if (!error.empty()) {
    // The program's own prefix is dropped only where the line starts with it; a shorter line
    // compares unequal and stays whole.
    if (error.substr(0, kErrorLinePrefix.size()) == kErrorLinePrefix) error.remove_prefix(kErrorLinePrefix.size());
    door.pc.log.Write(error);
  }
  door.pc.log.Write("end reason=" + pc::EventLog::Quoted(Reason(door)) + " exit=" + std::to_string(runtime.ExitCode()));
}

}  // namespace door
