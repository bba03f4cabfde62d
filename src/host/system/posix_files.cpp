/*
 * These functions turn POSIX calls into results the rest of the program can test: an int that is 0
 * or an errno value, with the outcome handed back through reference parameters. CreateUniqueFile
 * opens through OpenFile, SyncFolder flushes through SyncFile, and the three status calls share
 * FillStatus. The errno value is copied before a clean-up call that could overwrite it. A
 * descriptor handed out belongs to the caller until CloseFile. The only state kept between calls
 * is the folder StartDirectory remembers.
 */
#include "host/system/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace host {

namespace {

constexpr mode_t kCreateMode = 0666;
// The rwx bits with set-user-ID, set-group-ID and sticky; the file type bits of st_mode lie above
// them.
constexpr mode_t kPermissionBits = 07777;
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
// Reached only if each random name tried is taken; CreateUniqueFile then returns EEXIST.
constexpr int kUniqueNameAttempts = 100;

// Splits st_mode into type flags and permission bits: 0100644 gives regular = true and mode 0644.
// `link` can be true only for a status from lstat, as the other calls report what a link names.
void FillStatus(const struct stat& st, FileStatus& status) {
  status.regular = S_ISREG(st.st_mode);
  status.directory = S_ISDIR(st.st_mode);
  status.link = S_ISLNK(st.st_mode);
  status.fifo = S_ISFIFO(st.st_mode);
  status.owner_id = static_cast<std::uint32_t>(st.st_uid);
  status.group_id = static_cast<std::uint32_t>(st.st_gid);
  status.mode = static_cast<std::uint32_t>(st.st_mode & kPermissionBits);
  status.device = static_cast<std::uint64_t>(st.st_dev);
  status.inode = static_cast<std::uint64_t>(st.st_ino);
  status.size_bytes = static_cast<std::int64_t>(st.st_size);
  status.link_count = static_cast<std::uint64_t>(st.st_nlink);
  // Widened to 64 bits before the multiplication, which would overflow a 32-bit time. 2 s and 5 ns
  // give 2'000'000'005.
  status.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * kNsPerSecond + st.st_mtim.tv_nsec;
}

}  // namespace

// Writes the bytes, seals the file, then seeks back to 0, since the writes leave the offset at the
// end, where a reader would find nothing. Sealing has to come last: after it no write succeeds. On
// failure `fd` is -1 and nothing stays open.
int OpenBytesAsFile(std::string_view bytes, int& fd) {
  // Without MFD_ALLOW_SEALING the F_ADD_SEALS call below would fail with EPERM. The name is only a
  // label, so several such files may exist at once.
  fd = ::memfd_create("wallnote-settings", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return errno;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, as close may set errno itself.
      const int error = errno;
      ::close(fd);
      fd = -1;
      return error;
    }
    written += static_cast<std::size_t>(n);
  }
  // sealed, so that it stays the bytes given: a write to it fails as to a read-only file
  if (::fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0 ||
      ::lseek(fd, 0, SEEK_SET) < 0) {
    const int error = errno;
    ::close(fd);
    fd = -1;
    return error;
  }
  return 0;
}

// On failure `fd` is -1, as open left it. O_CLOEXEC is set in the open itself, so no program
// started from another thread can inherit the descriptor in between.
int OpenFile(const std::string& path, FileAccess access, OpenOptions options, int& fd) {
  int flags = O_CLOEXEC;
  switch (access) {
    case FileAccess::kRead: flags |= O_RDONLY; break;
    case FileAccess::kWrite: flags |= O_WRONLY; break;
    case FileAccess::kReadWrite: flags |= O_RDWR; break;
  }
  if (options.create) flags |= O_CREAT;
  if (options.truncate) flags |= O_TRUNC;
  if (options.exclusive) flags |= O_EXCL | O_NOFOLLOW;
  if (options.no_follow) flags |= O_NOFOLLOW;
  // O_NONBLOCK stays on the descriptor after the open, so later reads and writes on a FIFO or
  // device may return EAGAIN.
  if (options.no_wait) flags |= O_NONBLOCK | O_NOCTTY;
  while (true) {
    fd = ::open(path.c_str(), flags, kCreateMode);
    if (fd >= 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// On failure `path` is empty and `fd` is -1. The exclusive open is what claims the name; the
// random digits only make a clash unlikely.
int CreateUniqueFile(const std::string& prefix, const std::string& suffix, int& fd, std::string& path) {
  fd = -1;
  path.clear();
  for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
    std::uint32_t random = 0;
    ssize_t got = 0;
    do {
      got = getrandom(&random, sizeof random, 0);
    } while (got < 0 && errno == EINTR);
    // A short count sets no errno, so it is reported as EIO.
    if (got != static_cast<ssize_t>(sizeof random)) return got < 0 ? errno : EIO;
    // Eight digits and the closing NUL; the zero padding keeps the length fixed, so 0x2a becomes
    // "0000002a".
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(random));
    const std::string name = prefix + digits + suffix;
    const int error = OpenFile(name, FileAccess::kReadWrite, OpenOptions{.create = true, .exclusive = true}, fd);
    if (error == 0) {
      path = name;
      return 0;
    }
    // Only a taken name is worth another try; a missing folder or a lack of rights would fail the
    // same way for each name.
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

// One successful read, which may give fewer bytes than asked for before the end of the file; a
// caller that needs them all has to loop until `bytes_read` is 0.
int ReadFile(int fd, void* buffer, std::size_t length, std::size_t& bytes_read) {
  bytes_read = 0;
  while (true) {
    const ssize_t n = ::read(fd, buffer, length);
    if (n >= 0) {
      bytes_read = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

// After a failure part of the data may already be written, and how much is not reported. Of 10
// bytes with 4 taken, the next round writes 6 from offset 4.
int WriteFile(int fd, const void* data, std::size_t length) {
  const char* bytes = static_cast<const char*>(data);
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return 0;
}

// `position` is set only on success, to the new offset from the start of the file whatever
// `whence` was.
int SeekFile(int fd, std::int64_t offset, SeekFrom whence, std::int64_t& position) {
  int how = SEEK_SET;
  switch (whence) {
    case SeekFrom::kStart: how = SEEK_SET; break;
    case SeekFrom::kCurrent: how = SEEK_CUR; break;
    case SeekFrom::kEnd: how = SEEK_END; break;
  }
  const off_t result = ::lseek(fd, static_cast<off_t>(offset), how);
  if (result < 0) return errno;
  position = static_cast<std::int64_t>(result);
  return 0;
}

// A longer length extends the file with zero bytes. The file offset does not move, so a writer may
// need SeekFile afterwards.
int TruncateFile(int fd, std::int64_t length_bytes) {
  while (::ftruncate(fd, static_cast<off_t>(length_bytes)) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int SyncFile(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Unlike the mode given to open, this one is not cut by the umask.
int ChangeFileMode(int fd, std::uint32_t mode) {
  while (::fchmod(fd, static_cast<mode_t>(mode & 07777)) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// A change of owner can clear the set-user-ID and set-group-ID bits, so a mode that has them must
// be set after this call.
int ChangeFileOwner(int fd, std::uint32_t owner_id, std::uint32_t group_id) {
  while (::fchown(fd, static_cast<uid_t>(owner_id), static_cast<gid_t>(group_id)) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int ChangeFileGroup(int fd, std::uint32_t group_id) {
  // An owner of -1 tells fchown to leave the owner as it is.
  while (::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(group_id)) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// An interrupted close counts as success. Another error, such as a late write failure, is
// returned, but the descriptor must not be used again then either.
int CloseFile(int fd) {
  // The descriptor is gone even when close reports an error; retrying could close another.
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

int RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

// Both names must be on one file system, otherwise rename fails with EXDEV.
int RenameFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int SyncFolder(const std::string& path) {
  int fd = -1;
  while ((fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0) {
    if (errno != EINTR) return errno;
  }
  // The folder was opened only for this flush, so the result that matters is the flush's, not that
  // of close.
  const int error = SyncFile(fd);
  ::close(fd);
  return error;
}

// Every part of the path must exist. `resolved` is left alone on failure; the buffer realpath
// allocates is copied and freed here.
int ResolvePath(const std::string& path, std::string& resolved) {
  char* full = ::realpath(path.c_str(), nullptr);
  if (full == nullptr) return errno;
  resolved = full;
  std::free(full);
  return 0;
}

// The lock belongs to the open file, not to the process: it lasts until the last descriptor for
// that open is closed. Asking again with the other kind converts the lock, and the conversion is
// not atomic.
int TryLockFile(int fd, LockKind kind) {
  const int operation = (kind == LockKind::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  while (::flock(fd, operation) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int StatPath(const std::string& path, FileStatus& status) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  FillStatus(st, status);
  return 0;
}

int StatLink(const std::string& path, FileStatus& status) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno;
  FillStatus(st, status);
  return 0;
}

int CheckWriteAccess(const std::string& path) { return ::access(path.c_str(), W_OK) == 0 ? 0 : errno; }

int StatFile(int fd, FileStatus& status) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  FillStatus(st, status);
  return 0;
}

// The names are in `names` even when an error is returned, as far as they were read.
int ListDirectory(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return errno;
  while (true) {
    // readdir returns null both at the end and on an error, and only errno tells them apart; it is
    // cleared each round so that an older value is not taken for a failure.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  const int error = errno;
  ::closedir(dir);
  return error;
}

std::string EffectiveUserName() {
  const uid_t uid = geteuid();
  const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system states no size; the fallback is then used.
  std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry is no error to getpwuid_r: it returns 0 and leaves `found` null. The
  // name points into `buffer`, so it is returned as a copy.
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr && found->pw_name[0] != '\0') {
    return found->pw_name;
  }
  return "uid " + std::to_string(uid);
}

const std::string& StartDirectory() {
  // Set once, at the first call, so a relative path resolved against it later does not depend on
  // when that happens. "/" stands in when getcwd fails.
  static const std::string directory = [] {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string("/");
  }();
  return directory;
}

}  // namespace host
