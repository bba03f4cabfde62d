/*
 * Turns the stored wall into export files. GatherWall takes one snapshot of settings, posts and
 * their origins, FormatWall renders it as a string, and WriteExportFile puts that string in place
 * through a temporary file beside the target. ExportAfterChange runs the three for each path of
 * the setting, reusing the one snapshot. Failures travel as reason texts, where an empty string
 * means success, and end up in the log instead of stopping the caller.
 */
#include "sysop/export/wall_export.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "host/terminal/cp437.h"
#include "pc/dos.h"
#include "pc/runtime.h"
#include "posts/post_record.h"
#include "posts/post_store.h"
#include "posts/wall_fit.h"
#include "sysop/export/export_ans.h"
#include "sysop/export/export_atom.h"
#include "sysop/export/export_html.h"
#include "sysop/export/export_json.h"

namespace wall {

namespace {

constexpr std::string_view kExportTempExtension = ".$$$";
constexpr char kPathSeparator = ':';

// Lowers only A to Z and leaves other bytes alone, so the result does not depend on the locale.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Where the name part of a path starts (after its last slash or backslash).
std::size_t NameStart(std::string_view path) {
  // "out/wall.html" gives 4 and a bare "wall.html" gives 0. A path that ends in a slash gives its
  // own length, which WriteExportFile takes as having no file name.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? 0 : slash + 1;
}

std::string LocalTimeText(pc::Pc& pc) {
  const pc::DosDate date = pc.dos.GetDate();
  const pc::DosTime time = pc.dos.GetTime();
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", date.year, date.month, date.day, time.hour,
                time.minute, time.second);
  return text;
}

std::string ErrorText(int error) { return std::string(pc::RunTimeErrorText(error)); }

// When the wall file was last written, from its time stamp: a true instant, where the door's
// own clock knows only the local time of day.
std::optional<std::int64_t> WallChangedAt(pc::Pc& pc) {
  constexpr std::int64_t kNsPerSecond = 1'000'000'000;
  pc::FindData found;
  if (pc.dos.FindFirst(kPostFileName, 0, found) != 0) return std::nullopt;
  // The stamp is in nanoseconds; the division drops the part of a second.
  return found.modified_ns / kNsPerSecond;
}

}  // namespace

std::string GlyphText(std::string_view cp437) {
  return host::Cp437ToUtf8(cp437);
}

std::string_view WallName(const ExportedWall& wall) {
  return wall.inter_bbs_mode ? "Wallnote InterBBS" : "Wallnote";
}

std::optional<std::int64_t> PostReachedAt(const ExportedWall& wall, std::size_t n) {
  // post_facts is empty when no origin is known, so the index is checked here and callers may pass
  // any post's index.
  if (n >= wall.post_facts.size()) return std::nullopt;
  return wall.post_facts[n].reached_at;
}

std::string UtcTimeText(std::int64_t seconds) {
  using namespace std::chrono;
  const sys_seconds when{std::chrono::seconds{seconds}};
  // floor rounds to the earlier day, also before 1970, so the time of day is never negative: -1
  // gives 1969-12-31T23:59:59Z.
  const sys_days day = floor<days>(when);
  const year_month_day date{day};
  const hh_mm_ss<std::chrono::seconds> time{when - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long long>(time.hours().count()), static_cast<long long>(time.minutes().count()),
                static_cast<long long>(time.seconds().count()));
  return text;
}

// The views point into `setting`, which must outlive them.
std::vector<std::string_view> ExportPaths(std::string_view setting) {
  std::vector<std::string_view> paths;
  std::size_t start = 0;
  // For "a.html::b.json" the parts end at 6, 7 and 14; the middle one is empty and skipped. The
  // last end is the size itself, so start becomes 15 and the loop stops.
  while (start <= setting.size()) {
    const std::size_t end = std::min(setting.find(kPathSeparator, start), setting.size());
    if (end > start) paths.push_back(setting.substr(start, end - start));
    start = end + 1;
  }
  return paths;
}

std::optional<ExportFormat> ExportFormatNamed(std::string_view word) {
  const std::string name = Lower(word);
  if (name == "json") return ExportFormat::kJson;
  if (name == "html") return ExportFormat::kHtml;
  if (name == "html-fragment") return ExportFormat::kHtmlFragment;
  if (name == "atom") return ExportFormat::kAtom;
  if (name == "ans") return ExportFormat::kAns;
  return std::nullopt;
}

std::optional<ExportFormat> ExportFormatOfPath(std::string_view path) {
  // The dot is looked for in the name alone, so "site.d/wall" has no extension although its folder
  // has a dot.
  const std::string_view name = path.substr(NameStart(path));
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string extension = Lower(name.substr(dot + 1));
  if (extension == "htm") return ExportFormat::kHtml;
  const std::optional<ExportFormat> named = ExportFormatNamed(extension);
  if (named == ExportFormat::kHtmlFragment) return std::nullopt;  // a fragment's file is named as a page's
  return named;
}

std::string FormatWall(const ExportedWall& wall, ExportFormat format) {
  switch (format) {
    case ExportFormat::kJson: return FormatWallJson(wall);
    case ExportFormat::kHtml: return FormatWallHtml(wall);
    case ExportFormat::kHtmlFragment: return FormatWallHtmlFragment(wall);
    case ExportFormat::kAtom: return FormatWallAtom(wall);
    case ExportFormat::kAns: return FormatWallAns(wall);
  }
  // Reached only for a value outside the enumeration; each named format returns above.
  return std::string();
}

// Fills the settings first and the posts last. On false, `exported` already holds the new settings
// but its posts and post_facts are untouched, so callers must not format it.
bool GatherWall(Wall& wall, ExportedWall& exported, std::string& failure) {
  pc::Pc& pc = wall.door.pc;
  exported.bbs_name = std::string(wall.door.config.BbsName.view());
  exported.exported_at = LocalTimeText(pc);
  exported.changed_at = WallChangedAt(pc);
  exported.inter_bbs_mode = wall.InterBbsMode;
  exported.box_color = wall.config.BoxColor;
  exported.from_label_color = wall.config.FromLabelColor;
  exported.author_color = wall.config.AuthorColor;
  exported.message_color = wall.config.MessageColor;
  // The newest posts, as many as a session shows, with what the record knows of each; never
  // a caller's real name.
  std::vector<PostRecord> table;
  std::vector<std::optional<PostOrigin>> origins;
  PostOriginsReading reading = PostOriginsReading::kRead;
  // A wall that cannot be read is treated as one without posts, not as a failure.
  if (!ReadPostsWithOrigins(pc, RecordLines(wall.InterBbsMode), table, origins, reading)) table.clear();
  // The number of older posts to drop: three more posts than kPostTableSize give 3, and a wall
  // that is no longer than the table gives 0, since the min keeps the unsigned subtraction from
  // wrapping.
  const std::size_t first = table.size() - std::min(table.size(), static_cast<std::size_t>(kPostTableSize));
  table.erase(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(first));
  ModeFitCheck fit(wall.InterBbsMode);
  for (std::size_t n = 0; n < table.size(); ++n) fit.Take(n + 1, table[n]);
  if (!fit.Fits()) {
    failure = MisfitReason(wall.InterBbsMode, fit.FirstMisfit());
    return false;
  }
  exported.post_facts.clear();
  // post_facts stays empty unless at least one post has a known origin. Otherwise each post gets
  // an entry, blank where its origin is unknown.
  if (std::any_of(origins.begin(), origins.end(), [](const auto& origin) { return origin.has_value(); })) {
    // The origins were not trimmed with the table, so they are read from `first` on; that keeps
    // post_facts[n] matched to posts[n].
    for (std::size_t n = first; n < origins.size(); ++n) {
      ExportedPostFacts facts;
      if (origins[n].has_value()) {
        facts.reached_at = origins[n]->reached_utc_s;
        facts.origin_address = origins[n]->origin_address;
      }
      exported.post_facts.push_back(std::move(facts));
    }
  }
  exported.posts = std::move(table);
  return true;
}

std::string WriteExportFile(pc::Pc& pc, std::string_view path, std::string_view bytes) {
  pc::Dos& dos = pc.dos;
  const std::string target(path);
  const std::size_t name_start = NameStart(target);
  if (name_start == target.size()) return "no file name in " + target;
  const std::string folder = name_start == 0 ? std::string(".") : target.substr(0, name_start);
  std::string folder_resolved;
  // Only the result code matters here: it tells a missing folder apart from the later errors. The
  // resolved name is not used.
  if (dos.ResolveLinks(folder, folder_resolved) != 0) return "the folder of " + target + " does not exist";
  pc::PathState state;
  if (const int error = dos.Examine(target, state); error != 0) return "cannot reach " + target + ": " + ErrorText(error);
  if (state.link) return target + " is a symbolic link (it is never followed)";
  // A missing target is no error: the file is then new, and there are no attributes to check or
  // permissions to copy.
  const bool replacing = state.kind != pc::PathKind::kMissing;
  if (replacing) {
    pc::FindData found;
    if (state.kind != pc::PathKind::kFile || dos.FindFirst(target, 0, found) != 0) {
      return target + " is not an ordinary file";
    }
    if ((found.attributes & pc::attribute::kReadOnly) != 0) return target + " is read-only";
  }
  int handle = -1;
  std::string temp;
  // The temporary file has to be in the target's folder, because a rename replaces a file in one
  // step only within one file system.
  if (const int error = dos.CreateUnique(target + ".", kExportTempExtension, handle, temp); error != 0) {
    return "cannot create a new file beside " + target + ": " + ErrorText(error);
  }
  bool owner_kept = false;
  // Permissions are copied before any content is written, so the new file does not appear under
  // the target's name with other ones.
  int error = replacing ? dos.CopyOwnerAndPermissions(target, handle, owner_kept) : 0;
  if (error == 0) {
    error = dos.FinishNewFile(handle, bytes, temp, target);
  } else {
    // FinishNewFile is handed the handle and does the rest; when it is not called, the handle has
    // to be closed here before the temporary file is deleted.
    dos.Close(handle);
  }
  if (error != 0) {
    dos.Delete(temp);
    return "cannot write " + target + ": " + ErrorText(error);
  }
  // The new file is already in place, so the result of this flush is not reported.
  dos.CommitFolder(target);
  return std::string();
}

void ExportAfterChange(Wall& wall) {
  pc::Pc& pc = wall.door.pc;
  const auto setting = pc.settings.environment.find(kExportSetting);
  // Without a setting the posts are not even read, so a change of the wall costs nothing more.
  if (setting == pc.settings.environment.end() || setting->second.empty()) return;
  ExportedWall exported;
  std::string failure;
  // Gathered once, so the files of one run show the same posts and export time. If it fails, its
  // reason is logged for each path.
  const bool gathered = GatherWall(wall, exported, failure);
  for (const std::string_view path : ExportPaths(setting->second)) {
    std::string reason = failure;
    if (gathered) {
      const std::optional<ExportFormat> format = ExportFormatOfPath(path);
      reason = format.has_value() ? WriteExportFile(pc, path, FormatWall(exported, *format))
                                  : "its extension names no format (.json, .html, .htm, .atom, .ans)";
    }
    if (!reason.empty()) {
      pc.log.Write("export failed file=" + pc::EventLog::Quoted(path) + " reason=" + pc::EventLog::Quoted(reason));
    }
  }
}

}  // namespace wall
