#include "sysop/check.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "door/door_error.h"
#include "door/startup.h"
#include "host/ascii.h"
#include "host/terminal/cp437.h"
#include "host/terminal/escaped_text.h"
#include "host/line/utf8_line.h"
#include "ibbs/distribution.h"
#include "ibbs/node_list.h"
#include "pc/dos.h"
#include "pc/event_log.h"
#include "pc/text_file.h"
#include "sysop/commands.h"
#include "wall/config.h"
#include "wall/post_file.h"
#include "wall/wall_run.h"

namespace wall {

namespace {

constexpr std::size_t kSettingLines = 15;
constexpr std::size_t kMostLinesCounted = 100'000;
// The most posts a wall keeps, as the check says it.
std::string MostPostsText() { return std::to_string(kPostTableSize); }
constexpr std::int16_t kLastColour = 15;
constexpr std::string_view kSettingPrefix = "WALLNOTE_";
constexpr std::string_view kComSettingPrefix = "WALLNOTE_COM";

// The name of each configuration line's setting; line 4 is read by nobody.
constexpr std::string_view kSettingNames[kSettingLines] = {
    "BbsType",          "DropFileDir", "BbsName",        "(not used)",  "LockedBaud",
    "InboundDir",       "OutboundDir", "NetmailDir",     "MinSecurityLevel", "BoxColor",
    "FromLabelColor",   "AuthorColor", "MessageColor",   "MaxPosts",    "AllowHandles"};
// Lines whose setting is a number: an empty one there makes every later setting one line late.
constexpr std::size_t kNumberLines[] = {5, 9, 10, 11, 12, 13, 14};

// The host of the check's runs: no terminal, no keys, no line, no program, and a wait that
// takes no time (a reader's pause for the sysop to read its message passes at once); a
// termination signal still ends the check.
class CheckHost final : public host::Host {
 public:
  explicit CheckHost(host::Host& outer) : outer_(outer) {}
  std::int64_t MonotonicUs() override { return outer_.MonotonicUs() + skipped_us_; }
  std::int64_t LocalTimeUs() override { return outer_.LocalTimeUs() + skipped_us_; }
  bool HasTerminal() const override { return false; }
  bool PollKey(host::KeyCode&) override { return false; }
  void Present(const host::ScreenImage&) override {}
  void Bell() override {}
  host::CallerLine* OpenLine(int, std::string& failure) override {
    failure = "the check opens no line";
    return nullptr;
  }
  void WaitForInput(std::int64_t deadline_monotonic_us) override {
    skipped_us_ += std::max<std::int64_t>(0, deadline_monotonic_us - MonotonicUs());
  }
  int TakeSignal() override {
    const int signal_number = outer_.TakeSignal();
    if (signal_number != 0 && signal_ == 0) signal_ = signal_number;
    return signal_number;
  }
  // The termination signal one of the runs ended for; 0 when none.
  int Signal() const { return signal_; }
  int RunProgram(const std::string&, const std::vector<std::string>&, const std::string&, int& error_number) override {
    error_number = EPERM;
    return -1;
  }
  void Finish(const host::ScreenImage&) override {}

 private:
  host::Host& outer_;
  std::int64_t skipped_us_ = 0;
  int signal_ = 0;
};

constexpr int kSignalExitBase = 128;  // exit code of a termination signal: 128 + its number

// One reader run in a run of its own: how it ended, and its records to look at afterwards.
struct ReaderRun {
  std::unique_ptr<WallRun> records;
  bool finished = false;  // the reader returned
  int exit_code = 0;
  std::string notice;      // the door's message, mark and bells as the reader wrote them
  std::string error_line;  // a run-time error's line
};

ReaderRun RunReader(host::Host& host, const pc::PcSettings& settings, const std::function<void(Wall&)>& read) {
  ReaderRun result;
  result.records = std::make_unique<WallRun>(host, settings);
  Wall& wall = result.records->wall;
  result.exit_code = result.records->RunToEnd([&] {
    read(wall);
    result.finished = true;
  });
  const pc::Runtime& runtime = result.records->door_run.pc.runtime;
  result.notice = runtime.Notice();
  result.error_line = runtime.ErrorLine();
  return result;
}

// A door message without its mark, the blank after it and its closing "!", to be followed
// by what to do.
std::string MessageText(std::string_view notice) {
  if (!notice.empty() && notice.front() == door::kMessageMark) notice.remove_prefix(1);
  while (!notice.empty() && notice.front() == ' ') notice.remove_prefix(1);
  if (!notice.empty() && notice.back() == '!') notice.remove_suffix(1);
  return std::string(notice);
}

// A run-time error's line without the program's name in front.
std::string ErrorText(std::string_view line) {
  constexpr std::string_view kProgram = "wallnote: ";
  if (line.substr(0, kProgram.size()) == kProgram) line.remove_prefix(kProgram.size());
  return std::string(line);
}

bool IsBlankLine(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The report as it is built: its lines, then the problems, each said once.
class Report {
 public:
  explicit Report(bool utf8) : utf8_(utf8) {}

  // Code page 437 text for the sysop's terminal: its glyphs in a UTF-8 locale, else the
  // bytes with control bytes as "?", which would act on the terminal.
  std::string Shown(std::string_view cp437) const { return host::Cp437ForTerminal(cp437, utf8_); }
  std::string Quoted(std::string_view cp437) const { return "\"" + Shown(cp437) + "\""; }

  void Line(const std::string& text) { text_ += text + "\n"; }
  void Problem(const std::string& text) {
    if (std::find(problems_.begin(), problems_.end(), text) == problems_.end()) problems_.push_back(text);
  }
  bool Clean() const { return problems_.empty(); }

  std::string Finish() {
    text_ += "\n";
    if (problems_.empty()) {
      text_ += "No problems found.\n";
    } else {
      text_ += std::to_string(problems_.size()) + (problems_.size() == 1 ? " problem" : " problems") + ":\n";
      for (const std::string& problem : problems_) text_ += "problem: " + problem + "\n";
    }
    // Host paths and settings are shown as they are, but no control byte of theirs reaches
    // the terminal.
    for (char& c : text_) {
      if (c != '\n' && host::ascii::IsControlByte(c)) c = host::ascii::kControlStandIn;
    }
    return text_;
  }

 private:
  bool utf8_;
  std::string text_;
  std::vector<std::string> problems_;
};

// The configuration file's lines as the text-file reader reads them.
struct ConfigLines {
  bool opened = false;
  std::vector<pc::ShortString> lines;  // lines 1-15, as many as there are
  std::size_t count = 0;               // every line of the file
  std::size_t first_extra_text = 0;    // the first line after 15 that holds more than blanks
};

ConfigLines ReadConfigLines(Wall& wall, const std::string& name) {
  ConfigLines result;
  pc::TextFile file(wall.door.pc.dos, name);
  if (name.empty() || file.Reset() != 0) return result;
  result.opened = true;
  pc::ShortString line;
  while (!file.Eof() && file.Error() == 0 && result.count < kMostLinesCounted) {
    file.ReadLine(line);
    ++result.count;
    if (result.count <= kSettingLines) {
      result.lines.push_back(line);
    } else if (result.first_extra_text == 0 && !IsBlankLine(line.view())) {
      result.first_extra_text = result.count;
    }
  }
  file.Close();
  file.TakeError();
  return result;
}

// A path as the host has it, which a sysop can paste: no DOS backslashes, the case on disk.
std::string PathShown(const pc::PathState& state) { return state.host_path; }

// The door's user, by name when the host gave it.
std::string DoorUser(const HostFacts& facts) {
  return facts.door_user.empty() ? std::string("the door's user") : "the door's user (" + facts.door_user + ")";
}

// What names the drop file's folder in force: WALLNOTE_DROP_DIR when it is set, else line 2.
std::string DropDirSource(const pc::PcSettings& settings) {
  const auto setting = settings.environment.find(door::kDropDirSetting);
  if (setting != settings.environment.end() && !setting->second.empty()) return door::kDropDirSetting;
  return "DropFileDir (line 2)";
}

// A door message with the DOS path of a file it names put as the host has it.
std::string WithHostPath(std::string message, std::string_view dos_path, const std::string& host_path) {
  const std::string upper = pc::UpperAscii(dos_path);
  if (const std::size_t at = message.find(upper); !upper.empty() && at != std::string::npos) {
    message.replace(at, upper.size(), host_path);
  }
  return message;
}

std::string SettingName(std::size_t line) {
  return std::string(kSettingNames[line - 1]) + " (line " + std::to_string(line) + ")";
}

void CheckColour(Report& report, std::size_t line, std::int16_t colour) {
  if (colour < 0 || colour > kLastColour) {
    report.Problem(SettingName(line) + " is " + std::to_string(colour) +
                   ": a colour is 0-15, the PC's text colours (1 blue ... 14 yellow, 15 white)");
  } else if (colour == 0) {
    report.Problem(SettingName(line) + " is 0, black on the black background, which nobody can read: take 1-15");
  }
}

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
  dos.Examine(drop_dir + std::string(drop_file), file);
  const std::string source = DropDirSource(settings);
  const std::string file_name(drop_file);
  report.Line("  drop file  " + PathShown(file));
  if (read) return;
  const std::string said = report.Shown(WithHostPath(message, drop_dir + file_name, file.host_path));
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
  if (session.UserName.empty()) report.Problem("the drop file gives the caller no name");
  if (session.TimeAllowed <= 0) report.Problem("the drop file gives the caller no minutes: the session would end at once");
}

// The serial device behind a port: one the door's user can open.
void CheckSerialDevice(Report& report, const std::string& device_path, int port, pc::Dos& dos) {
  pc::PathState device;
  dos.Examine(device_path, device);
  const std::string setting = std::string(kComSettingPrefix) + std::to_string(port);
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
  if (port < 1 || port > host::kComPorts) {
    report.Problem("the drop file puts the caller on COM" + std::to_string(port) +
                   ": the door serves COM1-COM4, and a caller on another port would see nothing");
    return;
  }
  const host::LineChoice choice = facts.line_behind(port, session.CallerLineHint);
  if (!choice.Ok()) {
    report.Line("  line       (none: the setting does not read)");
    report.Problem(choice.failure);
    return;
  }
  const bool unset = facts.line_behind(port, host::LineHint{}).unset;  // no setting of its own
  report.Line("  line       " + LineDescription(choice, unset, session.CallerLineHint, port));
  if (choice.setting.kind == host::LineKind::kSerialDevice) CheckSerialDevice(report, choice.setting.device_path, port, dos);
}

// Door lines 1-5 and the drop file, read by the session's own reader.
void CheckDoorLayer(Report& report, const ReaderRun& run, const pc::PcSettings& settings, const HostFacts& facts,
                    const ConfigLines& config, pc::Dos& dos) {
  const door::Door& door = run.records->door_run.door;
  const std::string message = MessageText(run.notice);
  // A local session without the sysop's terminal ends after the drop file was read whole.
  const bool read = run.finished || run.exit_code == door::kNoTerminalExitCode;
  const bool config_fault = Contains(message, "Unable to open file '") || Contains(message, "Error in configuration");
  const std::string keyword = config.lines.empty() ? std::string() : pc::UpperAscii(config.lines[0].view());

  report.Line("");
  report.Line("The drop file and the session");
  if (!read && config_fault) {
    ConfigFaultProblem(report, settings.arguments.front(), config, message);
    return;
  }
  ShowDropFile(report, run, settings, message, door::DropFileOfBbsType(keyword), read, dos);
  if (!read) return;
  ShowCaller(report, door.session);
  if (!door.session.Remote()) {
    report.Line("  speed      0: a local session, on the door's own terminal (or WALLNOTE_CONSOLE); no port");
    return;
  }
  ShowCallerPort(report, door, facts, dos);
}

// Lines 6-15, read by the session's own reader, each checked for what a session makes of it.
std::optional<WallConfig> CheckWallSettings(Report& report, host::Host& host, const pc::PcSettings& settings,
                                            const ConfigLines& config) {
  if (!config.opened) return std::nullopt;
  const ReaderRun run = RunReader(host, settings, [](Wall& wall) { ReadWallConfig(wall); });
  if (!run.finished) {
    report.Problem(ErrorText(run.error_line.empty() ? MessageText(run.notice) : run.error_line) +
                   ": lines 9-14 each hold a whole number, -32768 to 32767");
    return std::nullopt;
  }
  // A line the file lacks is said once, with the file's length.
  const WallConfig& wall_config = run.records->wall.config;
  const std::int16_t colours[] = {wall_config.BoxColor, wall_config.FromLabelColor, wall_config.AuthorColor,
                                  wall_config.MessageColor};
  for (std::size_t line = 10; line <= 13 && line <= config.lines.size(); ++line) {
    CheckColour(report, line, colours[line - 10]);
  }
  if (wall_config.MaxPosts < 1 && config.lines.size() >= 14) {
    report.Problem(SettingName(14) + " is " + std::to_string(wall_config.MaxPosts) +
                   ": every save would drop the oldest post, the new one too on an empty wall; take 1-" + MostPostsText());
  }
  if (config.lines.size() >= 14) {
    std::string written(config.lines[13].view());
    written.erase(0, written.find_first_not_of(" \t"));
    written.erase(std::min(written.find_first_of(" \t"), written.size()));
    std::int32_t asked = 0;
    if (pc::ParseInteger(written, asked) && asked > kPostTableSize) {
      report.Problem(SettingName(14) + " is " + std::to_string(asked) + ": a wall keeps at most " + MostPostsText() +
                     " posts, so the session takes " + MostPostsText() + "; write 1-" + MostPostsText());
    }
  }
  if (config.lines.size() >= kSettingLines) {
    const std::string_view line = config.lines[kSettingLines - 1].view();
    const char handles = pc::UpperAscii(line.empty() ? ' ' : line.front());
    if (handles != 'Y' && handles != 'N') {
      report.Problem(SettingName(15) + " starts with neither Y nor N: write Y to offer callers a handle, N for none");
    }
  }
  return wall_config;
}

// A line of 9-15 as the session takes it: the number or Y/N, then the line as written.
std::string WallSettingShown(const WallConfig& wall_config, std::size_t line, const std::string& value, bool written) {
  const std::string as_written = written ? "  line " + value : std::string();
  if (line >= 9 && line <= 14) {
    const std::int16_t numbers[] = {wall_config.MinSecurityLevel, wall_config.BoxColor,     wall_config.FromLabelColor,
                                    wall_config.AuthorColor,      wall_config.MessageColor, wall_config.MaxPosts};
    std::string shown = std::to_string(numbers[line - 9]) + as_written;
    if (line == 14 && wall_config.MaxPosts == kPostTableSize) shown += " (at most " + MostPostsText() + ")";
    return shown;
  }
  if (line == kSettingLines) return std::string(wall_config.AllowHandles ? "Y" : "N") + as_written;
  return value;
}

// A door line as the session takes it: the drop file's folder in force, the locked speed.
std::string DoorSettingShown(const door::DoorConfig& door_config, std::size_t line, const std::string& value,
                             bool written, const pc::PcSettings& settings, pc::Dos& dos) {
  if (line == 2 && settings.environment.count(door::kDropDirSetting) != 0 &&
      !settings.environment.at(door::kDropDirSetting).empty()) {
    pc::PathState in_force;
    dos.Examine(door_config.DropFileDir.view(), in_force);
    return value + ", in force " + PathShown(in_force) + " from " + door::kDropDirSetting;
  }
  if (line == 5) return std::to_string(door_config.LockedBaud) + (written ? "  line " + value : "");
  return value;
}

// What the file's shape does to the settings: lines missing, a number line empty, lines
// after the last that the door never reads.
void ConfigShapeProblems(Report& report, const ConfigLines& config) {
  if (config.count < kSettingLines) {
    report.Problem("the configuration has " + std::to_string(config.count) + (config.count == 1 ? " line" : " lines") +
                   " of 15: the missing ones read as empty and 0 (no folders, black on black, no post kept); "
                   "write all 15 (see the README's example)");
  }
  for (const std::size_t line : kNumberLines) {
    if (line <= config.lines.size() && IsBlankLine(config.lines[line - 1].view())) {
      report.Problem(SettingName(line) + " is empty: its number is taken from the next line and every later "
                     "setting one line late; write 0 there");
      break;
    }
  }
  if (config.first_extra_text != 0) {
    report.Problem("the configuration has " + std::to_string(config.count) + " lines and the door reads 15: line " +
                   std::to_string(config.first_extra_text) + " on is never read; is it the door's configuration file?");
  }
}

void ShowSettings(Report& report, const ConfigLines& config, const door::DoorConfig* door_config,
                  const std::optional<WallConfig>& wall_config, const pc::PcSettings& settings, pc::Dos& dos) {
  const std::string& name = settings.arguments.front();
  report.Line("Configuration " + report.Quoted(name) +
              (config.opened ? ", " + std::to_string(config.count) + (config.count == 1 ? " line" : " lines") : ""));
  for (std::size_t line = 1; line <= kSettingLines; ++line) {
    const bool written = line <= config.lines.size();
    std::string value = written ? report.Quoted(config.lines[line - 1].view()) : "(missing)";
    if (wall_config.has_value()) value = WallSettingShown(*wall_config, line, value, written);
    if (door_config != nullptr) value = DoorSettingShown(*door_config, line, value, written, settings, dos);
    std::string label(kSettingNames[line - 1]);
    label.resize(std::max<std::size_t>(label.size(), 17), ' ');
    report.Line((line < 10 ? "   " : "  ") + std::to_string(line) + " " + label + " " + value);
  }
  if (config.opened) ConfigShapeProblems(report, config);
}

// A folder the session uses, as the check is to judge it.
struct FolderUse {
  std::string label;    // its name on the report's line
  std::string_view path;
  std::string setting;  // where it is set, for the problem lines
  bool used = true;        // false: InterBBS mode only, and this is a session without it
  bool must_write = false;  // the session writes in it
  bool judged = true;       // false for a line the configuration lacks, which is a problem of its own
};

// One folder: found or not, writable or not, and a problem when the session needs what it lacks.
void CheckFolder(Report& report, pc::Dos& dos, const HostFacts& facts, const FolderUse& folder) {
  pc::PathState state;
  dos.Examine(folder.path, state);
  std::string status;
  switch (state.kind) {
    case pc::PathKind::kFolder: status = state.writable ? "found, writable" : "found, not writable"; break;
    case pc::PathKind::kMissing: status = "not found"; break;
    default: status = "not a folder"; break;
  }
  std::string padded = folder.label;
  padded.resize(std::max<std::size_t>(padded.size(), 18), ' ');
  report.Line("  " + padded + (folder.path.empty() ? std::string("(empty)") : PathShown(state) + "  " + status) +
              (folder.used ? "" : " (used in InterBBS mode only)"));
  if (!folder.used || !folder.judged) return;
  if (folder.path.empty()) {
    report.Problem(folder.setting + " is empty: name the folder");
  } else if (state.kind != pc::PathKind::kFolder) {
    report.Problem(folder.setting + " names " + state.host_path + ", which is " + status + ": make the folder or correct " +
                   folder.setting);
  } else if (folder.must_write && !state.writable) {
    report.Problem(DoorUser(facts) + " cannot write in " + state.host_path + " (" + folder.setting +
                   "): give it write permission there");
  }
}

// The folders a session uses: the drop file's, the three of InterBBS mode, the door's own.
void CheckFolders(Report& report, pc::Dos& dos, const HostFacts& facts, const ConfigLines& config,
                  const door::DoorConfig* door_settings, const std::optional<WallConfig>& wall_config,
                  const std::string& drop_dir_source, bool inter_bbs) {
  report.Line("");
  report.Line("Folders");
  if (door_settings != nullptr) {
    CheckFolder(report, dos, facts,
                {.label = "drop file folder", .path = door_settings->DropFileDir.view(), .setting = drop_dir_source});
  }
  if (wall_config.has_value()) {
    const std::pair<const char*, std::string_view> network_folders[] = {{"InboundDir", wall_config->InboundDir.view()},
                                                                        {"OutboundDir", wall_config->OutboundDir.view()},
                                                                        {"NetmailDir", wall_config->NetmailDir.view()}};
    std::size_t line = 6;
    for (const auto& [label, path] : network_folders) {
      CheckFolder(report, dos, facts,
                  {.label = label, .path = path, .setting = SettingName(line), .used = inter_bbs, .must_write = true,
                   .judged = config.lines.size() >= line});
      ++line;
    }
  }
  CheckFolder(report, dos, facts,
              {.label = "the door's folder",
               .path = dos.HostWorkingDirectory(),
               .setting = "the door's folder (where wnote.dat is kept, and made anew by each rewrite)",
               .must_write = true});
}

// The wall: a session appends the caller's post to it and rewrites it, so the door's user
// must be able to write it (a missing one is made in the door's folder, checked above).
void CheckPostFile(Report& report, pc::Dos& dos, const HostFacts& facts) {
  pc::PathState file;
  dos.Examine(kPostFileName, file);
  std::string padded(kPostFileName);
  padded.resize(18, ' ');
  if (file.kind == pc::PathKind::kMissing) {
    report.Line("  " + padded + PathShown(file) + "  not found (the first post makes it)");
    return;
  }
  const bool writable = file.kind == pc::PathKind::kFile && file.writable && !file.read_only;
  report.Line("  " + padded + PathShown(file) + "  " +
              (file.kind != pc::PathKind::kFile ? "not a file" : writable ? "found, writable" : "found, not writable"));
  if (file.kind != pc::PathKind::kFile) {
    report.Problem(file.host_path + " is no ordinary file: the wall cannot be kept there; move it away");
  } else if (!writable) {
    report.Problem(DoorUser(facts) + " cannot write " + file.host_path + ": a caller's post would be lost with "
                   "run-time error 5; give that user write permission on it" +
                   (file.read_only ? " (it is read-only: chmod u+w)" : ""));
  }
}

void CheckNodeList(Report& report, host::Host& host, const pc::PcSettings& settings,
                   const std::optional<WallConfig>& wall_config, pc::Dos& dos) {
  report.Line("");
  report.Line("NODE.DAT");
  const ReaderRun run = RunReader(host, settings, [&wall_config](Wall& wall) {
    ibbs::LoadNodeList(wall.door, wall.node_list);
    if (wall_config.has_value()) ibbs::CheckOutboundDir(wall.door, wall_config->OutboundDir.view(), wall.node_list);
  });
  const ibbs::NodeList& list = run.records->wall.node_list;
  pc::PathState file;
  dos.Examine(ibbs::kNodeListFileName, file);
  if (!run.finished && file.kind == pc::PathKind::kMissing) {
    report.Line("  (not found)");
    report.Problem(MessageText(run.notice) + ": write it in " + dos.HostWorkingDirectory() +
                   ": this system's zone:net/node address on line 1, one line for each other system");
    return;
  }
  if (!run.finished) {
    report.Line("  (not taken)");
    report.Problem(run.error_line.empty() ? MessageText(run.notice) + ": each line holds one zone:net/node address "
                                                                    "(9:870/12), for at most 49 other systems"
                                          : ErrorText(run.error_line));
    return;
  }
  report.Line("  own address  " + report.Quoted(list.OwnAddress()));
  for (std::int16_t k = 1; k < list.Count; ++k) {
    report.Line("  system " + std::to_string(k) + "     " + report.Quoted(list.Lines[static_cast<std::size_t>(k)].view()));
  }
  if (list.Count < 2) report.Line("  (no other system: posts stay here)");
}

void ShowHostSettings(Report& report, const pc::PcSettings& settings, const HostFacts& facts, pc::Dos& dos) {
  report.Line("");
  report.Line("WALLNOTE_ settings");
  bool any = false;
  for (const auto& [name, value] : settings.environment) {
    if (name.compare(0, kSettingPrefix.size(), kSettingPrefix) != 0) continue;
    report.Line("  " + host::ShownValue(name) + "=" + host::ShownValue(value));
    any = true;
  }
  if (!any) report.Line("  (none: every port on its /dev/ttyS device, drive C: the host's root, no log)");
  for (const std::string& problem : facts.setting_problems) report.Problem(problem);
  const auto log = settings.environment.find(std::string(pc::EventLog::kSettingName));
  if (log == settings.environment.end() || log->second.empty()) return;
  pc::PathState file;
  dos.Examine(log->second, file);
  const std::string name(pc::EventLog::kSettingName);
  if (file.kind != pc::PathKind::kMissing) {
    if (!file.writable) report.Problem("the door's user cannot append to " + file.host_path + " (" + name + ")");
    return;
  }
  const std::size_t slash = log->second.find_last_of('/');
  const std::string folder_path = slash == std::string::npos ? std::string(".") : log->second.substr(0, std::max<std::size_t>(slash, 1));
  pc::PathState folder;
  dos.Examine(folder_path, folder);
  if (folder.kind != pc::PathKind::kFolder || !folder.writable) {
    report.Problem(name + " names " + file.host_path + ", whose folder is missing or not writable: the door would "
                   "run without a log");
  }
}

}  // namespace

bool IsCheckCommand(const std::vector<std::string>& arguments) {
  return std::find(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(), kCheckWord) != arguments.end();
}

int RunCheck(host::Host& outer, const pc::PcSettings& given, const HostFacts& facts, std::string& output) {
  pc::PcSettings settings = given;
  // The check's runs log nothing: a log named there is looked at, not made.
  settings.environment.erase(std::string(pc::EventLog::kSettingName));
  CheckHost host(outer);
  Report report(host::LocaleIsUtf8(given.environment));
  bool inter_bbs = false;
  for (std::size_t i = 0; i < settings.arguments.size(); ++i) {
    const std::string& word = settings.arguments[i];
    if (IsInterBbsWord(word)) inter_bbs = true;
    if (i > 0 && word != kCheckWord && !IsInterBbsWord(word)) {
      report.Problem(WordDoesNotBelong(report.Quoted(word), CommandNamed(kCheckWord)));
    }
  }
  if (settings.arguments.empty() || settings.arguments.front() == kCheckWord) {
    output = "wallnote: --check follows the configuration file: " + UsageLine(CommandNamed(kCheckWord)) + "\n";
    return kCheckFoundProblems;
  }

  // A run of its own holds the DOS services that look at the files and folders.
  ConfigLines config;
  const ReaderRun files = RunReader(host, settings, [&config, &settings](Wall& wall) {
    config = ReadConfigLines(wall, settings.arguments.front());
  });
  pc::Dos& dos = files.records->door_run.pc.dos;

  // A termination signal ends the check, not only the reader it came in.
  const auto ended = [&host] { return host.Signal() != 0; };
  if (ended()) return kSignalExitBase + host.Signal();
  const ReaderRun door_config = RunReader(host, settings, [](Wall& wall) { door::ReadDoorConfig(wall.door); });
  const bool config_lines_read = door_config.finished || door_config.exit_code == door::kNoTerminalExitCode ||
                                 !Contains(door_config.notice, "Error in configuration file");
  const std::optional<WallConfig> wall_config = CheckWallSettings(report, host, settings, config);
  if (ended()) return kSignalExitBase + host.Signal();
  ShowSettings(report, config, config.opened && config_lines_read ? &door_config.records->door_run.door.config : nullptr,
               wall_config, settings, dos);
  report.Line("");
  report.Line(std::string("Mode: ") + (inter_bbs ? "InterBBS (IBBS)" : "this BBS alone (no IBBS)"));
  CheckDoorLayer(report, door_config, settings, facts, config, dos);

  CheckFolders(report, dos, facts, config,
               config.opened && config_lines_read ? &door_config.records->door_run.door.config : nullptr, wall_config,
               DropDirSource(settings), inter_bbs);
  CheckPostFile(report, dos, facts);

  if (inter_bbs) CheckNodeList(report, host, settings, wall_config, dos);
  if (ended()) return kSignalExitBase + host.Signal();
  ShowHostSettings(report, given, facts, dos);
  const bool clean = report.Clean();
  output = report.Finish();
  return clean ? kCheckPassed : kCheckFoundProblems;
}

}  // namespace wall
