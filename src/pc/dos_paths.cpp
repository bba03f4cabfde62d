#include "pc/dos_paths.h"

#include <optional>
#include <vector>

#include "host/system/posix_files.h"
#include "pc/dos.h"
#include "pc/runtime.h"
#include "pc/short_string.h"

namespace pc {

namespace dos_paths {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDriveLetter(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && UpperAscii(path[0]) >= 'A' && UpperAscii(path[0]) <= 'Z';
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

std::string Join(const std::string& folder, std::string_view name) {
  std::string result = folder;
  if (result.empty() || result.back() != '/') result += '/';
  result += name;
  return result;
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string TrimFolder(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder.empty() ? "/" : folder;
}

bool Inside(const std::string& path, const std::string& folder) {
  if (folder == "/") return !path.empty() && path[0] == '/';
  return path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace dos_paths

namespace {

namespace re = runtime_error;
using namespace dos_paths;

// Takes the next name of a DOS path off its front, with the separator after it.
std::string_view TakeComponent(std::string_view& rest) {
  std::size_t end = 0;
  while (end < rest.size() && !IsSeparator(rest[end])) ++end;
  const std::string_view component = rest.substr(0, end);
  rest.remove_prefix(end < rest.size() ? end + 1 : end);
  return component;
}

// The name as it is spelt in `folder` on disk, with its status: the name itself when it
// exists, else the first in byte order of the names that match it without regard to case
// (one pass, no sort of a big folder); nothing when none does.
std::optional<std::string> SpellingOnDisk(const std::string& folder, const std::string& name,
                                          host::FileStatus& status) {
  if (host::StatPath(Join(folder, name), status) == 0) return name;
  std::vector<std::string> names;
  host::ListDirectory(folder, names);
  const std::string* match = nullptr;
  for (const std::string& candidate : names) {
    if (SameIgnoringCase(candidate, name) && (match == nullptr || candidate < *match)) match = &candidate;
  }
  if (match != nullptr && host::StatPath(Join(folder, *match), status) == 0) return *match;
  return std::nullopt;
}

// A walk down a path's names from the folder it starts in; each name that exists takes the
// spelling it has on disk.
struct PathWalk {
  std::string path;
  bool on_disk = true;    // everything so far exists
  bool is_folder = true;  // and the last of it is a folder
  int error = 0;

  void Step(std::string_view component) {
    if (component.empty() || component == ".") return;
    // A name below one that is missing or not a folder: the path cannot be used as it stands.
    if (!on_disk || !is_folder) error = re::kPathNotFound;
    if (component == "..") {
      if (path != "/") path = ParentOf(path);
      return;
    }
    std::string name(component);
    if (on_disk && is_folder) {
      host::FileStatus status;
      const std::optional<std::string> spelling = SpellingOnDisk(path, name, status);
      if (spelling.has_value()) {
        name = *spelling;
      } else {
        on_disk = false;
      }
      is_folder = on_disk && status.directory;
    }
    path = Join(path, name);
  }
};

}  // namespace

void Dos::SetDriveRoot(char drive_letter, std::string host_folder) {
  drive_roots_[UpperAscii(drive_letter)] = TrimFolder(std::move(host_folder));
}

std::string Dos::DriveDirectory(char drive_letter) const {
  if (drive_letter == current_drive_letter_) return cwd_;
  const auto it = drive_directories_.find(drive_letter);
  if (it != drive_directories_.end()) return it->second;
  return drive_roots_.at(drive_letter);
}

int Dos::StartFolder(std::string_view& rest, std::string& folder) const {
  if (HasDriveLetter(rest)) {
    const char letter = UpperAscii(rest[0]);
    rest.remove_prefix(2);
    const auto root = drive_roots_.find(letter);
    if (root == drive_roots_.end()) return re::kInvalidDrive;
    folder = !rest.empty() && IsSeparator(rest[0]) ? root->second : DriveDirectory(letter);
  } else if (!rest.empty() && rest[0] == '/') {
    folder = "/";  // a host path, taken from the host's root
  } else if (!rest.empty() && rest[0] == '\\') {
    folder = drive_roots_.at(current_drive_letter_);
  } else {
    folder = cwd_;
  }
  return 0;
}

std::string Dos::HostPath(std::string_view dos_path, int* error) const {
  std::string_view rest = dos_path;
  PathWalk walk;
  if (const int start_error = StartFolder(rest, walk.path); start_error != 0) {
    if (error != nullptr) *error = start_error;
    return std::string();
  }
  while (!rest.empty()) walk.Step(TakeComponent(rest));
  if (error != nullptr) *error = walk.error;
  return walk.path;
}

}  // namespace pc
