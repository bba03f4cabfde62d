/*
 * Writes one report line for each folder and for the wall's file, and adds a problem only where
 * the session would lack something it needs. CheckFolders turns the settings into FolderUse
 * records whose flags carry the policy, and CheckFolder applies that policy in one place: it
 * examines the path, writes the line, then decides on a problem. CheckPostFile has its own rules,
 * as a missing file is normal there. It writes no heading, so its line falls under "Folders" only
 * when it runs right after CheckFolders.
 */
#include "sysop/check/folders.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace wall::check {

namespace {

// A folder the session uses, as the check is to judge it.
struct FolderUse {
  std::string label;    // its name on the report's line
  // A view, not a copy: the text behind it has to live until CheckFolder returns.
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
  // Pads the label to 18 columns but never cuts it: resize alone would shorten a longer one.
  padded.resize(std::max<std::size_t>(padded.size(), 18), ' ');
  report.Line("  " + padded + (folder.path.empty() ? std::string("(empty)") : PathShown(state) + "  " + status) +
              (folder.used ? "" : " (used in InterBBS mode only)"));
  // The line is already written by now, so such a folder is still shown and just brings no
  // problem.
  if (!folder.used || !folder.judged) return;
  // At most one problem comes from a folder, and the order decides which: an empty path first, as
  // there is no name to speak of, then a path that is no folder, and write permission only for a
  // folder that exists.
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

}  // namespace

void CheckFolders(Report& report, pc::Dos& dos, const HostFacts& facts, const ConfigLines& config,
                  const door::DoorConfig* door_settings, const std::optional<WallConfig>& wall_config,
                  const std::string& drop_dir_source, bool inter_bbs) {
  report.Line("");
  report.Line("Folders");
  // Without door settings the drop file's folder is left out, and without wall settings the three
  // network folders are; the door's own folder is checked either way.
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

void CheckPostFile(Report& report, pc::Dos& dos, const HostFacts& facts) {
  pc::PathState file;
  dos.Examine(kPostFileName, file);
  std::string padded(kPostFileName);
  padded.resize(18, ' ');
  // Leaves before the tests below, which would take a missing file for one that is no ordinary
  // file.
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

}  // namespace wall::check
