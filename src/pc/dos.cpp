/*
 * Carries out DOS-style file, folder, drive and program calls on the host, returning 0 or a DOS
 * error number. Typically a path goes through HostPath, is checked for what DOS refuses, and then
 * reaches a host call whose errno DosError or PathError translates. Open descriptors live in
 * files_, where a handle is the slot index plus 5, and later calls find them through FileOf. The
 * drive roots, cwd_ and the remembered directory of the other drives are set up by the constructor
 * and changed by SetCurrentDrive and ChangeDirectory. A search begins with FindFirst, whose
 * FindData carries the state FindNext continues from.
 */
#include "pc/dos.h"

#include <algorithm>
#include <cerrno>

#include "host/system/file_close_watch.h"
#include "host/system/posix_files.h"
#include "host/time_units.h"
#include "pc/dos_paths.h"
#include "pc/pc.h"
#include "pc/runtime.h"
#include "pc/shell_setting.h"
#include "pc/short_string.h"

namespace pc {

namespace re = runtime_error;
using namespace dos_paths;

namespace {

constexpr int kFirstHandle = 5;       // DOS gives handles 0-4 to the standard devices
constexpr int kInvalidFunction = 1;   // DOS error for an argument it does not know
constexpr int kDriveCount = 26;
constexpr std::int64_t kUsPerSecond = 1'000'000;
constexpr std::int64_t kUsPerMs = 1'000;
constexpr std::int64_t kUsPerHundredth = 10'000;
using host::kSecondsPerHour;
using host::kSecondsPerMinute;

// Which kind of operation an errno came from: I/O errors count as read or write errors.
enum class Operation { kOther, kRead, kWrite };

// The operation matters just for EIO and for errnos not listed here. An unlisted errno is a read
// error after a read, a write error after a write, and access denied otherwise.
int DosError(int error_number, Operation operation) {
  switch (error_number) {
    case 0: return 0;
    case ENOENT: return re::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return re::kPathNotFound;
    case EMFILE:
    case ENFILE: return re::kTooManyOpenFiles;
    case EBADF: return re::kInvalidHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return re::kDiskWriteError;
    case EIO: return operation == Operation::kRead ? re::kDiskReadError : re::kDiskWriteError;
    default:
      if (operation == Operation::kRead) return re::kDiskReadError;
      if (operation == Operation::kWrite) return re::kDiskWriteError;
      return re::kAccessDenied;
  }
}

// A failed stat counts as "not a folder", so false covers a missing path as well as a plain file.
bool IsDirectory(const std::string& path) {
  host::FileStatus status;
  return host::StatPath(path, status) == 0 && status.directory;
}

// The DOS error for a path that could not be used: 2 when its folder exists, else 3.
int PathError(const std::string& host_path, int error_number) {
  // ENOENT does not say which part of the path is missing, so the parent folder is looked up to
  // tell the two DOS errors apart.
  if (error_number == ENOENT)
    return IsDirectory(ParentOf(host_path)) ? re::kFileNotFound : re::kPathNotFound;
  return DosError(error_number, Operation::kOther);
}

// DOS wildcards: * any run of characters, ? exactly one; letters compared without case.
bool Glob(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  // `star` is the position of the latest * in the pattern and `resume` the place in the name where
  // its run currently ends. Going back to the latest star is enough, because an earlier one has
  // already found a match for its part.
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || UpperAscii(pattern[p]) == UpperAscii(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the star takes one more character and the pattern behind it is tried again.
      // For "A*C" and "ABC", C fails against B with resume at 1; resume becomes 2 and C matches.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up. Trailing stars may stand for nothing, but other pattern characters left
  // over mean no match.
  return p == pattern.size();
}

// As DOS: "NAME.*" also takes NAME without an extension, and "NAME." takes only that.
bool MatchesPattern(std::string_view pattern, std::string_view name) {
  if (Glob(pattern, name)) return true;
  const bool has_dot = name.find('.') != std::string_view::npos;
  // The two fallbacks below are for names without a dot; a name with one had its chance in the
  // Glob above.
  if (has_dot) return false;
  // "README.*" is cut to "README" and so takes README; "*.*" is cut to "*" and takes every name
  // without a dot.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
    return Glob(pattern.substr(0, pattern.size() - 2), name);
  if (!pattern.empty() && pattern.back() == '.') return Glob(pattern.substr(0, pattern.size() - 1), name);
  return false;
}

}  // namespace

// One slot of files_. The slot owns the descriptor: Close or the Dos destructor closes it. Commit
// reports host_path, which a later Rename does not update.
struct Dos::OpenFile {
  int fd = -1;
  std::string host_path;  // as it was opened
};

// The order matters: GetEnv needs env_, and the current drive can be chosen once both the drive
// roots and cwd_ are known.
Dos::Dos(Pc& pc) : pc_(pc), env_(pc.settings.environment) {
  const std::optional<std::string> comspec = GetEnv(kComspec);
  if (!comspec.has_value() || comspec->empty()) {
    const std::optional<std::string> login_shell = GetEnv(kLoginShell);
    // Stored under the exact name, which GetEnv prefers, so it wins over an empty entry spelled in
    // another case.
    env_[std::string(kComspec)] = login_shell.has_value() && !login_shell->empty() ? *login_shell : kDefaultShell;
  }
  for (const auto& [letter, folder] : pc.settings.drive_roots) SetDriveRoot(letter, folder);
  // Added after the configured roots, so a configured C keeps its folder. Otherwise C is the
  // host's root.
  if (drive_roots_.find('C') == drive_roots_.end()) drive_roots_['C'] = "/";
  cwd_ = TrimFolder(pc.settings.working_directory.empty() ? host::StartDirectory()
                                                          : pc.settings.working_directory);
  // The current drive is the one whose folder holds the working directory most closely.
  std::size_t best_length = 0;
  bool found = false;
  for (const auto& [letter, root] : drive_roots_) {
    // The longest root wins. With C at / and D at /srv/door, the directory /srv/door/data lies in
    // both, and D is chosen because 9 is more than 1. C wins a tie whatever the map's order; if no
    // root holds the directory, the letter keeps its initial value.
    if (Inside(cwd_, root) && (!found || root.size() > best_length ||
                               (root.size() == best_length && letter == 'C'))) {
      current_drive_letter_ = letter;
      best_length = root.size();
      found = true;
    }
  }
}

// Closes what callers left open. There is nobody to report a failed close to, so the results are
// dropped.
Dos::~Dos() {
  for (auto& file : files_)
    if (file) host::CloseFile(file->fd);
}

// Takes over the descriptor and returns its handle. The lowest free slot is reused: with 5, 6 and
// 7 open, closing 6 empties slot 1, and the next file gets 1 + 5 = 6. A handle kept after Close
// can therefore come to mean another file.
int Dos::AddFile(int fd, std::string host_path) {
  auto file = std::make_unique<OpenFile>();
  file->fd = fd;
  file->host_path = std::move(host_path);
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (!files_[i]) {
      files_[i] = std::move(file);
      return static_cast<int>(i) + kFirstHandle;
    }
  }
  files_.push_back(std::move(file));
  return static_cast<int>(files_.size() - 1) + kFirstHandle;
}

// Gives nullptr for the standard handles 0-4, for a handle past the table and for a closed slot.
// The pointer is valid until the handle is closed.
Dos::OpenFile* Dos::FileOf(int handle) const {
  if (handle < kFirstHandle) return nullptr;
  const auto index = static_cast<std::size_t>(handle - kFirstHandle);
  return index < files_.size() ? files_[index].get() : nullptr;
}

namespace {

// Refuses what DOS refuses before the host is asked: folders, and writing to read-only files
// (the host would let root write to them).
int CheckExisting(const std::string& host_path, bool for_writing, bool& exists) {
  host::FileStatus status;
  const int stat_error = host::StatPath(host_path, status);
  exists = stat_error == 0;
  // A missing file is not an error here: the result is 0 with `exists` false, so that creating
  // calls can go on. Open turns that case into an error itself.
  if (!exists) return stat_error == ENOENT ? 0 : PathError(host_path, stat_error);
  if (status.directory) return re::kAccessDenied;
  if (for_writing && !status.OwnerWritable()) return re::kAccessDenied;
  return 0;
}

host::FileAccess AccessOf(OpenMode mode) {
  switch (mode) {
    case OpenMode::kRead: return host::FileAccess::kRead;
    case OpenMode::kWrite: return host::FileAccess::kWrite;
    case OpenMode::kReadWrite: return host::FileAccess::kReadWrite;
  }
  // Reached just for a value outside the enumeration, which then gets read access.
  return host::FileAccess::kRead;
}

}  // namespace

// Call it after Served has said true for the same path, because the lookup result is used
// unchecked. On failure `handle` is left as the caller set it, which is -1 in both callers.
int Dos::OpenServed(std::string_view path, int& handle) {
  const auto served = pc_.settings.served_files.find(std::string(path));
  int fd = -1;
  const int error = host::OpenBytesAsFile(served->second, fd);
  if (error != 0) return DosError(error, Operation::kOther);
  handle = AddFile(fd, served->first);
  return 0;
}

// The path is looked up as the caller wrote it, before HostPath has resolved it.
bool Dos::Served(std::string_view path) const { return pc_.settings.served_files.count(std::string(path)) != 0; }

int Dos::Open(std::string_view path, OpenMode mode, int& handle) {
  handle = -1;
  // Served bytes answer reads alone; an open for writing goes to the host file of that name.
  if (mode == OpenMode::kRead && Served(path)) return OpenServed(path, handle);
  int error = 0;
  const std::string host_path = HostPath(path, &error);
  if (error != 0) return error;
  bool exists = false;
  error = CheckExisting(host_path, mode != OpenMode::kRead, exists);
  if (error != 0) return error;
  // CheckExisting let the missing file pass, so the error is made here, and PathError still tells
  // a missing file from a missing folder.
  if (!exists) return PathError(host_path, ENOENT);
  int fd = -1;
  const int open_error = host::OpenFile(host_path, AccessOf(mode), host::OpenOptions{}, fd);
  if (open_error != 0) return PathError(host_path, open_error);
  handle = AddFile(fd, host_path);
  return 0;
}

int Dos::OpenOrdinaryFile(std::string_view path, int& handle, bool& not_a_file) {
  handle = -1;
  not_a_file = false;
  // Served bytes come from the settings and not from a folder entry, so the tests for links and
  // special files do not apply to them.
  if (Served(path)) return OpenServed(path, handle);
  int error = 0;
  const std::string host_path = HostPath(path, &error);
  if (error != 0) return error;
  return OpenOrdinaryHostFile(host_path, handle, not_a_file);
}

int Dos::OpenOrdinaryHostFile(const std::string& host_path, int& handle, bool& not_a_file) {
  handle = -1;
  not_a_file = false;
  // Not following the name and not waiting for a FIFO's writer is one step with the open
  // itself, so nothing put in the name's place meanwhile is opened another way.
  int fd = -1;
  const int open_error = host::OpenFile(host_path, host::FileAccess::kRead,
                                        host::OpenOptions{.no_follow = true, .no_wait = true}, fd);
  if (open_error != 0) {
    // ELOOP comes from a link at the name itself, which is not followed, but also from a loop
    // among the folders above it. Looking at the name tells which: the first sets not_a_file, the
    // second becomes a path error.
    if (open_error == ELOOP) {
      host::FileStatus entry;
      if (host::StatLink(host_path, entry) == 0 && entry.link) {
        not_a_file = true;
        return re::kAccessDenied;
      }
    }
    return PathError(host_path, open_error);
  }
  // The status is taken from the descriptor and not from the name, so it describes the very file
  // that was opened.
  host::FileStatus status;
  const int stat_error = host::StatFile(fd, status);
  // A link count other than 1 means that the file has a second name or, once deleted, none; it is
  // refused even though it is a regular file.
  if (stat_error != 0 || !status.regular || status.link_count != 1) {
    // No slot owns the descriptor yet, so it has to be closed here.
    host::CloseFile(fd);
    if (stat_error != 0) return DosError(stat_error, Operation::kOther);
    // A folder is refused without the flag. A FIFO, a device or a file with several names sets it.
    not_a_file = !status.directory;
    return re::kAccessDenied;
  }
  handle = AddFile(fd, host_path);
  return 0;
}

// The shared body of Create, OpenOrCreate and CreateNew, which differ in their options. The file
// is opened for reading as well as writing.
int Dos::OpenForWriting(std::string_view path, host::OpenOptions options, int& handle) {
  handle = -1;
  int error = 0;
  const std::string host_path = HostPath(path, &error);
  if (error != 0) return error;
  if (options.exclusive) {
    host::FileStatus entry;
    // The name's own entry is examined, so even a link that leads nowhere counts as taken.
    if (host::StatLink(host_path, entry) == 0) return re::kAccessDenied;
  } else {
    bool exists = false;
    error = CheckExisting(host_path, true, exists);
    if (error != 0) return error;
  }
  int fd = -1;
  const int open_error = host::OpenFile(host_path, host::FileAccess::kReadWrite, options, fd);
  // The name may have appeared since the check above; the exclusive open notices this, and the
  // caller gets the same answer as from the check.
  if (open_error == EEXIST) return re::kAccessDenied;
  if (open_error != 0) return PathError(host_path, open_error);
  handle = AddFile(fd, host_path);
  return 0;
}

int Dos::Create(std::string_view path, int& handle) {
  // An existing file loses its contents at the open, but CheckExisting has refused a folder or a
  // read-only file before that.
  return OpenForWriting(path, host::OpenOptions{.create = true, .truncate = true}, handle);
}

int Dos::OpenOrCreate(std::string_view path, int& handle) {
  return OpenForWriting(path, host::OpenOptions{.create = true}, handle);
}

int Dos::CreateNew(std::string_view path, int& handle) {
  return OpenForWriting(path, host::OpenOptions{.create = true, .exclusive = true}, handle);
}

// Just the prefix is resolved as a DOS path; the suffix is appended by the host call as it is.
// `path` receives the finished host path, not a DOS one.
int Dos::CreateUnique(std::string_view prefix, std::string_view suffix, int& handle, std::string& path) {
  handle = -1;
  path.clear();
  int error = 0;
  const std::string host_prefix = HostPath(prefix, &error);
  if (error != 0) return error;
  int fd = -1;
  const int create_error = host::CreateUniqueFile(host_prefix, std::string(suffix), fd, path);
  if (create_error == EEXIST) return re::kAccessDenied;
  if (create_error != 0) return PathError(host_prefix, create_error);
  handle = AddFile(fd, path);
  return 0;
}

int Dos::Read(int handle, void* buffer, std::size_t length, std::size_t& bytes_read) {
  bytes_read = 0;
  pc_.Pump();
  const OpenFile* file = FileOf(handle);
  if (file == nullptr) return re::kInvalidHandle;
  const int error = host::ReadFile(file->fd, buffer, length, bytes_read);
  return error == EBADF ? re::kAccessDenied : DosError(error, Operation::kRead);  // EBADF: not open for reading
}

int Dos::Write(int handle, const void* data, std::size_t length) {
  const OpenFile* file = FileOf(handle);
  if (file == nullptr) return re::kInvalidHandle;
  const int error = host::WriteFile(file->fd, data, length);
  // The slot exists, so EBADF here means a descriptor not open for writing: access denied, not an
  // invalid handle.
  return error == EBADF ? re::kAccessDenied : DosError(error, Operation::kWrite);
}

int Dos::Seek(int handle, std::int64_t offset, SeekOrigin origin, std::int64_t& position) {
  const OpenFile* file = FileOf(handle);
  if (file == nullptr) return re::kInvalidHandle;
  host::SeekFrom from = host::SeekFrom::kStart;
  switch (origin) {
    case SeekOrigin::kStart: from = host::SeekFrom::kStart; break;
    case SeekOrigin::kCurrent: from = host::SeekFrom::kCurrent; break;
    case SeekOrigin::kEnd: from = host::SeekFrom::kEnd; break;
    default: return kInvalidFunction;
  }
  const int error = host::SeekFile(file->fd, offset, from, position);
  // POSIX gives EINVAL for a position before the start of the file; DOS calls that a bad argument.
  return error == EINVAL ? kInvalidFunction : DosError(error, Operation::kOther);
}

int Dos::Truncate(int handle, std::int64_t length) {
  const OpenFile* file = FileOf(handle);
  if (file == nullptr) return re::kInvalidHandle;
  const int error = host::TruncateFile(file->fd, length);
  // POSIX allows either errno for a descriptor that is not open for writing, so both become access
  // denied.
  return error == EINVAL || error == EBADF ? re::kAccessDenied : DosError(error, Operation::kWrite);
}

// Asks for the open file's status instead of seeking to its end, so the file position stays where
// it was. `size` is 0 on failure.
int Dos::FileSize(int handle, std::int64_t& size) {
  size = 0;
  const OpenFile* file = FileOf(handle);
  if (file == nullptr) return re::kInvalidHandle;
  host::FileStatus status;
  const int error = host::StatFile(file->fd, status);
  if (error != 0) return DosError(error, Operation::kRead);
  size = status.size_bytes;
  return 0;
}

int Dos::Commit(int handle) {
  const OpenFile* file = FileOf(handle);
  if (file == nullptr) return re::kInvalidHandle;
  const int error = host::SyncFile(file->fd);
  // Devices and some file systems have nothing to flush.
  if (error != 0 && error != EINVAL && error != EROFS) return DosError(error, Operation::kWrite);
  // Recorded after a flush that worked and also when there was nothing to flush, but not after an
  // error.
  RecordFileService(FileServiceCall{FileService::kCommit, file->host_path, {}});
  return 0;
}

// Copies from the file at `path` to the open one. A refused change of owner is not an error: the
// call still returns 0 and owner_kept is false, so callers who care must look at it.
int Dos::CopyOwnerAndPermissions(std::string_view path, int handle, bool& owner_kept) {
  owner_kept = false;
  const OpenFile* file = FileOf(handle);
  if (file == nullptr) return re::kInvalidHandle;
  int error = 0;
  const std::string host_path = HostPath(path, &error);
  if (error != 0) return error;
  host::FileStatus wanted;
  if (const int stat_error = host::StatPath(host_path, wanted); stat_error != 0) return DosError(stat_error, Operation::kRead);
  // The group alone where the owner may not be given away. The mode comes last: a change of
  // owner clears the set-id bits.
  if (host::ChangeFileOwner(file->fd, wanted.owner_id, wanted.group_id) != 0) {
    (void)host::ChangeFileGroup(file->fd, wanted.group_id);
  }
  if (const int mode_error = host::ChangeFileMode(file->fd, wanted.mode); mode_error != 0) {
    return DosError(mode_error, Operation::kWrite);
  }
  // The result is read back rather than taken from the calls above: a file that already had the
  // right owner and group counts as kept even if the change was refused.
  host::FileStatus now;
  if (const int stat_error = host::StatFile(file->fd, now); stat_error != 0) return DosError(stat_error, Operation::kRead);
  owner_kept = now.owner_id == wanted.owner_id && now.group_id == wanted.group_id;
  return 0;
}

int Dos::Close(int handle) {
  if (FileOf(handle) == nullptr) return re::kInvalidHandle;
  auto& slot = files_[static_cast<std::size_t>(handle - kFirstHandle)];
  const int error = host::CloseFile(slot->fd);
  // The slot is freed even when the close reported an error, so the handle is gone either way and
  // must not be closed again.
  slot.reset();
  return DosError(error, Operation::kWrite);
}

int Dos::Delete(std::string_view path) {
  int error = 0;
  const std::string host_path = HostPath(path, &error);
  if (error != 0) return error;
  return DeleteHostFile(host_path);
}

int Dos::DeleteHostFile(const std::string& host_path) {
  // The name's own status: a symbolic link goes itself; anything else is what a stat of the
  // name gives, so DOS's refusals (a folder, a read-only file) are decided on it.
  host::FileStatus entry;
  const int stat_error = host::StatLink(host_path, entry);
  if (stat_error != 0) return PathError(host_path, stat_error);
  // A link skips these tests because just the name is removed. For other files the read-only test
  // is needed, since POSIX asks for write permission on the folder, not on the file.
  if (!entry.link && (entry.directory || !entry.OwnerWritable())) return re::kAccessDenied;
  const int remove_error = host::RemoveFile(host_path);
  return remove_error == 0 ? 0 : PathError(host_path, remove_error);
}

int Dos::Rename(std::string_view from, std::string_view to) {
  int error = 0;
  const std::string host_from = HostPath(from, &error);
  if (error != 0) return error;
  const std::string host_to = HostPath(to, &error);
  if (error != 0) return error;
  host::FileStatus status;
  const int stat_error = host::StatPath(host_from, status);
  if (stat_error != 0) return PathError(host_from, stat_error);
  // Replacing a file deletes it: a read-only one or a folder is refused.
  bool target_exists = false;
  // A missing target passes, and an existing ordinary file that is writable is replaced.
  error = CheckExisting(host_to, true, target_exists);
  if (error != 0) return error;
  const int rename_error = host::RenameFile(host_from, host_to);
  // The source was found a moment ago, so a missing path is explained by looking at the target's
  // folder.
  if (rename_error != 0) return PathError(host_to, rename_error);
  RecordFileService(FileServiceCall{FileService::kRename, host_from, host_to});
  return 0;
}

// `path` names an entry, and its parent folder is what gets flushed. Flushing a file need not save
// its name, so after a create or rename this step makes the name itself durable.
int Dos::CommitFolder(std::string_view path) {
  int error = 0;
  const std::string host_path = HostPath(path, &error);
  if (error != 0) return error;
  const std::string folder = ParentOf(host_path);
  const int sync_error = host::SyncFolder(folder);
  // Some file systems have nothing to flush.
  if (sync_error != 0 && sync_error != EINVAL && sync_error != EROFS) return DosError(sync_error, Operation::kWrite);
  RecordFileService(FileServiceCall{FileService::kCommitFolder, folder, {}});
  return 0;
}

// The trace is written before the hook runs, so a hook that reads the trace finds the current call
// in it.
void Dos::RecordFileService(FileServiceCall call) {
  trace_.Record(call);
  if (file_service_hook_) file_service_hook_(call);
}

// The order protects the target: it is replaced just when the new bytes have been written, flushed
// and closed without error. The handle is closed in every case, and the first error is the one
// returned. After a failure new_file is not removed here, and the folder is not flushed;
// CommitFolder does that.
int Dos::FinishNewFile(int handle, std::string_view bytes, std::string_view new_file, std::string_view target) {
  int error = Write(handle, bytes.data(), bytes.size());
  if (error == 0) error = Commit(handle);
  const int close_error = Close(handle);
  if (error == 0) error = close_error;
  if (error == 0) error = Rename(new_file, target);
  return error;
}

int Dos::ResolveLinks(std::string_view path, std::string& resolved) {
  int error = 0;
  const std::string host_path = HostPath(path, &error);
  if (error != 0) return error;
  const int resolve_error = host::ResolvePath(host_path, resolved);
  return resolve_error == 0 ? 0 : PathError(host_path, resolve_error);
}

// A missing path is an answer, not an error: the call returns 0 with `kind` at its default. Just
// an invalid drive is reported as an error.
int Dos::Examine(std::string_view path, PathState& state) const {
  state = PathState{};
  int error = 0;
  state.host_path = HostPath(path, &error);
  if (error == re::kInvalidDrive) return error;
  host::FileStatus status;
  host::FileStatus entry;
  // Set before the target is examined, so a link that leads nowhere still shows as a link.
  state.link = host::StatLink(state.host_path, entry) == 0 && entry.link;
  if (host::StatPath(state.host_path, status) != 0) return 0;
  state.kind = status.directory ? PathKind::kFolder : status.regular ? PathKind::kFile : PathKind::kOther;
  state.read_only = status.regular && !status.OwnerWritable();
  // The host is asked about this process's access, while read_only looks at the owner's permission
  // bit. The two can differ, for instance for a file that belongs to another user.
  state.writable = host::CheckWriteAccess(state.host_path) == 0;
  return 0;
}

int Dos::Lock(int handle, host::LockKind kind) {
  const OpenFile* file = FileOf(handle);
  if (file == nullptr) return re::kInvalidHandle;
  int error = host::TryLockFile(file->fd, kind);
  // Success and real errors return at once; the deadline and the close watch are set up just when
  // another holder has the lock.
  if (error != EWOULDBLOCK) return DosError(error, Operation::kOther);
  const std::int64_t deadline_us = pc_.host.MonotonicUs() + std::int64_t{kLockWaitLimitMs} * kUsPerMs;
  host::FileCloseWatch closes(file->fd);
  // With a watch, a close of the file ends the wait early and the recheck interval is a fallback.
  // Without one, the retry interval alone decides how soon a freed lock is noticed.
  const int recheck_ms = closes.Fd() >= 0 ? kLockRecheckMs : kLockRetryMs;
  while (true) {
    // tried again once the watch is there, so that a close just before it is not missed
    error = host::TryLockFile(file->fd, kind);
    if (error != EWOULDBLOCK) return DosError(error, Operation::kOther);
    const std::int64_t now_us = pc_.host.MonotonicUs();
    pc_.ports.NoteHostTouched();
    // Tested after the attempt, so there is one last try once the time is up.
    if (now_us >= deadline_us) return re::kAccessDenied;
    // Rounded up: 1500 us left gives (1500 + 999) / 1000 = 2 ms. Rounding down would turn the last
    // part of a millisecond into a wait of 0 and spin.
    const auto left_ms = static_cast<int>((deadline_us - now_us + kUsPerMs - 1) / kUsPerMs);
    pc_.DelayUnless(std::min(recheck_ms, left_ms), closes.Fd(), [&closes] { return closes.TakeCloses(); });
  }
}

int Dos::LockShared(int handle) { return Lock(handle, host::LockKind::kShared); }

int Dos::LockExclusive(int handle) { return Lock(handle, host::LockKind::kExclusive); }

// Compares device and inode, so two names of one file are the same, and a path replaced by a
// rename since the open is not. False also covers a bad handle and a failed lookup.
bool Dos::SameFile(int handle, std::string_view path) {
  const OpenFile* file = FileOf(handle);
  if (file == nullptr) return false;
  int error = 0;
  const std::string host_path = HostPath(path, &error);
  if (error != 0) return false;
  host::FileStatus open_status, path_status;
  if (host::StatFile(file->fd, open_status) != 0 || host::StatPath(host_path, path_status) != 0) return false;
  return open_status.device == path_status.device && open_status.inode == path_status.inode;
}

int Dos::FindFirst(std::string_view pattern, std::uint8_t attributes, FindData& data) {
  data = FindData{};
  std::string_view folder, name_pattern = pattern;
  const std::size_t separator = pattern.find_last_of("\\/");
  if (separator != std::string_view::npos) {
    // The separator stays with the folder: "D:\WALL\*.DAT" splits into "D:\WALL\" and "*.DAT", and
    // "C:\*.*" keeps "C:\" as the root. "D:*.DAT" takes the branch below and gives "D:"; a bare
    // pattern leaves the folder empty.
    folder = pattern.substr(0, separator + 1);
    name_pattern = pattern.substr(separator + 1);
  } else if (HasDriveLetter(pattern)) {
    folder = pattern.substr(0, 2);
    name_pattern = pattern.substr(2);
  }
  std::string host_folder;
  std::vector<std::string> names;
  const int error = SortedNames(folder, host_folder, names);
  if (error != 0) return error;
  for (auto& name : names)
    if (MatchesPattern(name_pattern, name)) data.entries.push_back(std::move(name));
  data.host_directory = host_folder;
  data.pattern = std::string(name_pattern);
  data.search_attributes = attributes;
  // The names are fixed from here on, while size and attributes are read as each match is reached.
  // No first match is "file not found"; FindNext ends with "no more files".
  return NextMatch(data, re::kFileNotFound);
}

int Dos::ListFolder(std::string_view folder, std::vector<FolderEntry>& entries) {
  entries.clear();
  std::string host_folder;
  std::vector<std::string> names;
  const int error = SortedNames(folder, host_folder, names);
  if (error != 0) return error;
  for (std::string& name : names) {
    host::FileStatus status;
    // The entry's own status is read, so a link is listed as a link and not as what it points to.
    // Hidden names are included, unlike in a search without the hidden attribute.
    if (host::StatLink(Join(host_folder, name), status) != 0) continue;  // gone meanwhile
    FolderEntry entry;
    entry.name = std::move(name);
    entry.link_count = status.link_count;
    entry.kind = status.link        ? EntryKind::kSymbolicLink
                 : status.fifo      ? EntryKind::kFifo
                 : status.directory ? EntryKind::kFolder
                 : status.regular   ? EntryKind::kFile
                                    : EntryKind::kOther;
    entries.push_back(std::move(entry));
  }
  return 0;
}

int Dos::SortedNames(std::string_view folder, std::string& host_folder, std::vector<std::string>& names) const {
  int error = 0;
  host_folder = HostPath(folder, &error);
  if (error != 0) return error;
  if (!IsDirectory(host_folder)) return re::kPathNotFound;
  error = host::ListDirectory(host_folder, names);
  if (error != 0) return DosError(error, Operation::kOther);
  // Makes the order repeatable. It is byte order, so "ZEBRA" comes before "apple".
  std::sort(names.begin(), names.end());
  return 0;
}

int Dos::FindNext(FindData& data) {
  // An empty folder means that FindFirst did not get as far as listing one, so there is nothing to
  // continue.
  if (data.host_directory.empty()) return re::kNoMoreFiles;
  return NextMatch(data, re::kNoMoreFiles);
}

int Dos::NextMatch(FindData& data, int none) const {
  namespace at = attribute;
  while (data.next < data.entries.size()) {
    // The index moves on before the tests, so the next call starts behind this name whether it was
    // taken or skipped. When nothing is left, the fields of the previous match stay in `data`.
    const std::string& name = data.entries[data.next++];
    host::FileStatus status;
    if (host::StatPath(Join(data.host_directory, name), status) != 0) continue;  // gone meanwhile
    const bool hidden = name[0] == '.';
    if (hidden && (data.search_attributes & at::kHidden) == 0) continue;
    // Ordinary files are found whatever attributes were asked for, folders just on request, and
    // devices, FIFOs and sockets not at all.
    if (status.directory ? (data.search_attributes & at::kDirectory) == 0 : !status.regular) continue;
    std::uint8_t found = status.directory ? at::kDirectory : at::kArchive;
    if (hidden) found |= at::kHidden;
    if (!status.OwnerWritable()) found |= at::kReadOnly;
    data.name = name;
    data.attributes = found;
    data.size = status.size_bytes;
    data.modified_ns = status.modified_ns;
    return 0;
  }
  return none;
}

DosDate Dos::GetDate() const { return pc_.Date(); }

DosTime Dos::GetTime() const {
  const std::int64_t now_us = pc_.TimeOfDayUs();
  // 45,296,780,000 us is 45,296 whole seconds, or 12:34:56, and the remaining 780,000 us make 78
  // hundredths.
  const std::int64_t seconds = now_us / kUsPerSecond;
  DosTime time;
  time.hour = static_cast<int>(seconds / kSecondsPerHour);
  time.minute = static_cast<int>(seconds % kSecondsPerHour / kSecondsPerMinute);
  time.second = static_cast<int>(seconds % kSecondsPerMinute);
  time.hundredths = static_cast<int>(now_us % kUsPerSecond / kUsPerHundredth);
  return time;
}

std::int64_t Dos::UtcSeconds() const {
  const std::int64_t local_us = pc_.host.LocalTimeUs();
  // Division truncates towards zero, so a negative time with a fraction needs one second less:
  // -1,500,000 us gives -1, corrected to -2.
  const std::int64_t local_s = local_us / kUsPerSecond - (local_us % kUsPerSecond < 0 ? 1 : 0);
  return local_s - pc_.host.UtcOffsetS();
}

std::int64_t Dos::UtcOffsetS() const { return pc_.host.UtcOffsetS(); }

int Dos::CurrentDrive() const { return current_drive_letter_ - 'A'; }

int Dos::SetCurrentDrive(int drive) {
  if (drive < 0 || drive >= kDriveCount) return re::kInvalidDrive;
  const char letter = static_cast<char>('A' + drive);
  if (drive_roots_.find(letter) == drive_roots_.end()) return re::kInvalidDrive;
  if (letter == current_drive_letter_) return 0;
  const std::string directory = DriveDirectory(letter);
  // The current drive's directory is kept in cwd_ and the other drives' in the map. The old
  // directory is therefore stored under its letter and the new drive's entry removed.
  drive_directories_[current_drive_letter_] = cwd_;
  drive_directories_.erase(letter);
  current_drive_letter_ = letter;
  cwd_ = directory;
  return 0;
}

std::string Dos::CurrentDirectory() const {
  const std::string& root = drive_roots_.at(current_drive_letter_);
  // With D at /srv/door, /srv/door/data leaves "/data" and becomes "D:\DATA". For the root "/"
  // nothing is cut, because its slash is the leading separator. A directory outside the root is
  // shown whole.
  std::string inner = Inside(cwd_, root) ? cwd_.substr(root == "/" ? 0 : root.size()) : cwd_;
  std::string result(1, current_drive_letter_);
  result += ':';
  if (inner.empty()) inner = "/";
  for (char c : inner) result += c == '/' ? '\\' : UpperAscii(c);
  return result;
}

int Dos::ChangeDirectory(std::string_view path) {
  int error = 0;
  const std::string host_path = HostPath(path, &error);
  if (error != 0) return error;
  if (!IsDirectory(host_path)) return re::kPathNotFound;
  // As with CD in DOS, a path on another drive changes the directory remembered for that drive and
  // leaves the current drive alone.
  const char letter = HasDriveLetter(path) ? UpperAscii(path[0]) : current_drive_letter_;
  if (letter == current_drive_letter_) {
    cwd_ = host_path;
  } else {
    drive_directories_[letter] = host_path;
  }
  return 0;
}

// An exact spelling wins over one that differs in case; among the latter the first in the map's
// order is taken. A variable that is set but empty is returned as empty, not as nullopt.
std::optional<std::string> Dos::GetEnv(std::string_view name) const {
  const auto exact = env_.find(std::string(name));
  if (exact != env_.end()) return exact->second;
  for (const auto& [key, value] : env_)
    if (SameIgnoringCase(key, name)) return value;
  return std::nullopt;
}

int Dos::Exec(std::string_view program, std::string_view command_tail, int& exit_status) {
  exit_status = 0;
  if (!CanExec()) return re::kAccessDenied;
  int error = 0;
  const std::string host_program = HostPath(program, &error);
  if (error != 0) return error;
  std::vector<std::string> arguments;
  std::string word;
  // Words are split at blanks and tabs without regard to quotes: `/C "a b"` gives three arguments,
  // and a run of blanks gives no empty ones.
  for (char c : command_tail) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) arguments.push_back(std::move(word));
      // A moved-from string has no guaranteed contents, so it is cleared before the next word.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) arguments.push_back(std::move(word));
  int error_number = 0;  // the host's reason is not passed on: the caller learns only that it did not start
  const int status = pc_.host.RunProgram(host_program, arguments, cwd_, error_number);
  pc_.ports.NoteHostTouched();
  if (status < 0) return re::kFileNotFound;  // whatever kept it from starting
  exit_status = status;
  return 0;
}

bool Dos::CanExec() const { return pc_.host.HasTerminal(); }

std::optional<std::string> Dos::ShellProgram() const {
  const std::optional<std::string> value = GetEnv(kShellSettingName);
  // An unset variable is parsed like an empty one. The result is nullopt when the setting asks for
  // no shell.
  const ShellSetting setting = ParseShellSetting(value.has_value() ? std::string_view(*value) : std::string_view());
  switch (setting.kind) {
    case ShellSetting::Kind::kShellOfComspec: return GetEnv(kComspec);
    case ShellSetting::Kind::kProgram: return setting.program;
    case ShellSetting::Kind::kNone: break;
  }
  return std::nullopt;
}

}  // namespace pc
