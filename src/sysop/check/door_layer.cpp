/*
 * Reports how far the session's reader got with the configuration and the drop file, working from
 * a run that has already ended. CheckDoorLayer sorts the outcome by exit code and message text: a
 * configuration fault ends the section early, a drop file not read whole is explained by its
 * likeliest cause, and a complete one leads on to the caller, the port and the line behind it.
 * Each step relies on the one before, since the session's fields are shown only once the drop file
 * was read.
 */
#include "sysop/check/door_layer.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "door/door_error.h"
#include "door/startup.h"
#include "host/line/line_settings.h"

namespace wall::check {

namespace {

constexpr std::string_view kComSettingPrefix = "WALLNOTE_COM";

// The line behind a port, in plain words.
std::string LineDescription(const host::LineChoice& choice, bool unset, const host::LineHint& hint, int com_number) {
  const host::LineSetting& line = choice.setting;
  std::string text;
  switch (line.kind) {
    case host::LineKind::kSerialDevice: text = "the serial device " + line.device_path; break;
    case host::LineKind::kStdio: text = "the caller on standard input and output"; break;
    case host::LineKind::kTelnetSocket: text = "a telnet caller on the socket of descriptor " + std::to_string(line.fd); break;
    case host::LineKind::kRawSocket: text = "a caller on the socket of descriptor " + std::to_string(line.fd) + ", no telnet"; break;
    case host::LineKind::kTcpListen:
      text = "one telnet caller awaited on tcp " + line.address + " port " + std::to_string(line.port);
      break;
    case host::LineKind::kTcpConnect:
      text = std::string(line.telnet ? "a telnet caller" : "a caller, no telnet,") + " on a connection to " +
             line.address + " port " + std::to_string(line.port);
      break;
  }
  if (line.ChosenCharset() == host::Charset::kUtf8) text += ", in UTF-8";
  const std::string setting = std::string(kComSettingPrefix) + std::to_string(com_number);
  // The ending tells where the line came from. For port 2 it is "(WALLNOTE_COM2)" when that
  // setting exists, "(as the drop file says; no WALLNOTE_COM2)" when only the hint chose it, and
  // the port's own serial device when there is neither.
  if (!unset) return text + " (" + setting + ")";
  if (hint.kind != host::LineHintKind::kNone) return text + " (as the drop file says; no " + setting + ")";
  return text + " (no " + setting + ": the port's own serial device)";
}

// The door ended before the drop file, on its configuration: why.
void ConfigFaultProblem(Report& report, const std::string& config_name, const ConfigLines& config,
                        const std::string& message) {
  report.Line("  (not read: the door ends before it)");
  if (!config.opened) {
    report.Problem("the configuration file " + report.Quoted(config_name) +
                   " cannot be opened: name it as the first word, as a path from the door's folder or in full");
  } else if (Contains(message, "invalid BBS type")) {
    report.Problem(report.Shown(message) + ": line 1 names the BBS type, one of " + door::BbsTypeKeywords());
  } else {
    report.Problem(report.Shown(message) + ": line 5 must be a number, the locked port speed (0 for none)");
  }
}

// The drop file, where the door looks for it; when the reader did not read it whole, why.
void ShowDropFile(Report& report, const ReaderRun& run, const pc::PcSettings& settings, const std::string& message,
                  std::string_view drop_file, bool read, pc::Dos& dos) {
  const door::Door& door = run.records->door_run.door;
  const std::string drop_dir(door.config.DropFileDir.view());
  pc::PathState folder;
  dos.Examine(drop_dir, folder);
  pc::PathState file;
  // The two parts are joined as they stand, so the folder must already end in its separator.
  dos.Examine(drop_dir + std::string(drop_file), file);
  const std::string source = DropDirSource(settings);
  const std::string file_name(drop_file);
  report.Line("  drop file  " + PathShown(file));
  if (read) return;
  const std::string said = report.Shown(WithHostPath(message, drop_dir + file_name, file.host_path));
  // The causes are tried in order and one problem is reported. The folder comes before the file
  // because a file in a missing folder is missing too, and the sysop must then mend the folder's
  // name rather than wait for a call. The bad number's line, where 0 means none, comes before the
  // general advice because it points at one exact line.
  if (!run.error_line.empty()) {
    report.Problem(ErrorText(run.error_line));
  } else if (folder.kind != pc::PathKind::kFolder) {
    report.Problem(file_name + " not found: there is no folder " + folder.host_path + "; " + source +
                   " names the folder the BBS writes " + file_name + " to");
  } else if (file.kind == pc::PathKind::kMissing) {
    report.Problem(file_name + " not found in " + folder.host_path + ": the BBS writes " + file_name +
                   " there for each caller; check " + source + ", or make a call first");
  } else if (door.drop_file_bad_number_line != 0) {
    report.Problem(said + ": line " + std::to_string(door.drop_file_bad_number_line) + " of " + file_name +
                   " holds text where a number belongs; is line 1's BBS type the one that wrote it?");
  } else {
    report.Problem(said + ": the door opens it for reading and writing (a read-only one counts as missing) and "
                   "reads it as line 1's BBS type writes it; check both");
  }
}

// The caller as the drop file gives them.
void ShowCaller(Report& report, const door::DoorSession& session) {
  report.Line("  caller     " + report.Quoted(session.UserName.view()));
  report.Line("  level      " + std::to_string(session.SecurityLevel));
  report.Line("  minutes    " + std::to_string(session.TimeAllowed));
  report.Line(std::string("  ANSI       ") + (session.Graphics ? "yes" : "no"));
  // The two tests are independent: a caller with neither name nor minutes gets two problem lines,
  // and the port is still looked at afterwards.
  if (session.UserName.empty()) report.Problem("the drop file gives the caller no name");
  if (session.TimeAllowed <= 0) report.Problem("the drop file gives the caller no minutes: the session would end at once");
}

// The serial device behind a port: one the door's user can open.
void CheckSerialDevice(Report& report, const std::string& device_path, int port, pc::Dos& dos) {
  pc::PathState device;
  dos.Examine(device_path, device);
  const std::string setting = std::string(kComSettingPrefix) + std::to_string(port);
  // The path is only examined. A missing device calls for another line to be named, while one that
  // exists but cannot be written calls for a change of rights, so the two get different advice.
  if (device.kind == pc::PathKind::kMissing) {
    report.Problem("there is no " + device_path + " behind COM" + std::to_string(port) + ": set " + setting +
                   " to the line the BBS gives the door (stdio, fd:N, tcp:ADDRESS:PORT or a device)");
  } else if (!device.writable) {
    report.Problem("the door's user may not open " + device_path + " (COM" + std::to_string(port) +
                   "): give it the device's group (often dialout), or set " + setting);
  }
}

// A remote caller's port, its speed and the line behind it.
void ShowCallerPort(Report& report, const door::Door& door, const HostFacts& facts, pc::Dos& dos) {
  const door::DoorSession& session = door.session;
  report.Line("  speed      " + std::to_string(session.BaudRate) + " bps, the port at " +
              std::to_string(door::PortSpeed(door.config, door.session)));
  const int port = session.ComPort;
  report.Line("  port       COM" + std::to_string(port));
  // This must come before `line_behind`, which takes ports 1 to 4 only. A drop file naming COM5
  // gets the problem line and no line description.
  if (port < 1 || port > host::kComPorts) {
    report.Problem("the drop file puts the caller on COM" + std::to_string(port) +
                   ": the door serves COM1-COM4, and a caller on another port would see nothing");
    return;
  }
  const host::LineChoice choice = facts.line_behind(port, session.CallerLineHint);
  // On failure `choice.setting` describes no usable line, so the reason is reported and nothing
  // further is read from it.
  if (!choice.Ok()) {
    report.Line("  line       (none: the setting does not read)");
    report.Problem(choice.failure);
    return;
  }
  // The port is asked about a second time with an empty hint, so that the answer depends on the
  // port's setting alone and not on what the drop file said.
  const bool unset = facts.line_behind(port, host::LineHint{}).unset;  // no setting of its own
  report.Line("  line       " + LineDescription(choice, unset, session.CallerLineHint, port));
  // Only a serial device has a path to examine; sockets, standard input and tcp lines are
  // described and left at that.
  if (choice.setting.kind == host::LineKind::kSerialDevice) CheckSerialDevice(report, choice.setting.device_path, port, dos);
}

}  // namespace

// Door lines 1-5 and the drop file, read by the session's own reader.
void CheckDoorLayer(Report& report, const ReaderRun& run, const pc::PcSettings& settings, const HostFacts& facts,
                    const ConfigLines& config, pc::Dos& dos) {
  const door::Door& door = run.records->door_run.door;
  const std::string message = MessageText(run.notice);
  // A local session without the sysop's terminal ends after the drop file was read whole.
  const bool read = run.finished || run.exit_code == door::kNoTerminalExitCode;
  // The reader leaves its reason only as text, so these phrases must stay in step with the door's
  // messages; a changed wording would send a configuration fault down the drop file's path.
  const bool config_fault = Contains(message, "Unable to open file '") || Contains(message, "Error in configuration");
  const std::string keyword = config.lines.empty() ? std::string() : pc::UpperAscii(config.lines[0].view());

  report.Line("");
  report.Line("The drop file and the session");
  if (!read && config_fault) {
    ConfigFaultProblem(report, settings.arguments.front(), config, message);
    return;
  }
  ShowDropFile(report, run, settings, message, door::DropFileOfBbsType(keyword), read, dos);
  // Without a whole drop file the session's name, level and minutes would not be the caller's, so
  // none are shown.
  if (!read) return;
  ShowCaller(report, door.session);
  // A local session has no port, so neither COM number nor line is judged.
  if (!door.session.Remote()) {
    report.Line("  speed      0: a local session, on the door's own terminal (or WALLNOTE_CONSOLE); no port");
    return;
  }
  ShowCallerPort(report, door, facts, dos);
}

}  // namespace wall::check
