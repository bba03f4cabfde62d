// Thin wrappers over the POSIX file calls. Each returns 0 or the errno value of the failure
// and retries a call that a signal interrupted. They know nothing of DOS: paths are host
// paths, names are taken exactly as given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class FileAccess { kRead, kWrite, kReadWrite };

// What opening does about a file that is missing or already there.
struct OpenOptions {
  bool create = false;     // make the file when it is missing
  bool truncate = false;   // empty the file when it exists
  bool exclusive = false;  // with create: fail with EEXIST when the name exists, a symbolic link included
  bool no_follow = false;  // a symbolic link in the name's place is not followed: ELOOP
  bool no_wait = false;    // a FIFO or device opens at once, and a terminal never becomes the controlling one
};

// Opens `path`; a file created gets mode 0666 less the umask. The descriptor is close-on-exec.
int OpenFile(const std::string& path, FileAccess access, OpenOptions options, int& fd);
// A file of the process's own that holds `bytes`, named nowhere on disk and sealed so that no
// write changes it, open at its start: what the door reads in place of a file given in
// another form.
int OpenBytesAsFile(std::string_view bytes, int& fd);
// Creates a new file of a name no other has: `prefix`, eight random hexadecimal digits and
// `suffix`, made exclusively (a name that exists, a symbolic link included, is never opened;
// another is tried), mode 0666 less the umask, for reading and writing. `path` gets the name.
// So writers at the same time each have a file of their own beside the one they replace.
int CreateUniqueFile(const std::string& prefix, const std::string& suffix, int& fd, std::string& path);
// Reads at most `length` bytes; `bytes_read` 0 means the end of the file.
int ReadFile(int fd, void* buffer, std::size_t length, std::size_t& bytes_read);
// Writes all `length` bytes, looping over partial writes.
int WriteFile(int fd, const void* data, std::size_t length);

enum class SeekFrom { kStart, kCurrent, kEnd };
int SeekFile(int fd, std::int64_t offset, SeekFrom whence, std::int64_t& position);
int TruncateFile(int fd, std::int64_t length_bytes);
int SyncFile(int fd);
// Sets the permission bits (07777) of an open file.
int ChangeFileMode(int fd, std::uint32_t mode);
// Gives an open file an owner and a group (EPERM where the process may not).
int ChangeFileOwner(int fd, std::uint32_t owner_id, std::uint32_t group_id);
// Gives an open file a group, keeping its owner.
int ChangeFileGroup(int fd, std::uint32_t group_id);
int CloseFile(int fd);

// Removes a name; a symbolic link is removed itself, not what it names.
int RemoveFile(const std::string& path);
// Renames, replacing a file at `to` in one step.
int RenameFile(const std::string& from, const std::string& to);
// Flushes a folder's entries to the disk, so that a rename or a removal in it survives a
// power cut.
int SyncFolder(const std::string& path);
// The path of what `path` names with every symbolic link on the way followed, absolute.
int ResolvePath(const std::string& path, std::string& resolved);

enum class LockKind { kShared, kExclusive };
// Advisory whole-file lock (flock), taken only when it can be granted at once: EWOULDBLOCK
// while another open file holds a lock that conflicts, in this process or another. The
// caller decides how long to wait and what to do meanwhile.
int TryLockFile(int fd, LockKind kind);

struct FileStatus {
  bool regular = false;
  bool directory = false;
  bool link = false;  // a symbolic link (StatLink only)
  bool fifo = false;
  std::uint32_t mode = 0;  // permission bits (07777)
  std::uint32_t owner_id = 0;
  std::uint32_t group_id = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size_bytes = 0;
  std::int64_t modified_ns = 0;  // last modification, nanoseconds since 1970
  std::uint64_t link_count = 0;  // names the file has (hard links)
  bool OwnerWritable() const { return (mode & kOwnerWriteBit) != 0; }
  static constexpr std::uint32_t kOwnerWriteBit = 0200;
};
// Status of what `path` names, symbolic links followed.
int StatPath(const std::string& path, FileStatus& status);
int StatFile(int fd, FileStatus& status);
// Status of the name itself: a symbolic link is not followed.
int StatLink(const std::string& path, FileStatus& status);
// 0 when the process may write what `path` names (for a folder: make and remove names in
// it), as the kernel answers: root may where the permission bits say no, but not on a
// read-only file system. Nothing is opened or changed.
int CheckWriteAccess(const std::string& path);

// The names in a folder, without "." and "..", in the order the system gives them.
int ListDirectory(const std::string& path, std::vector<std::string>& names);

// The name of the user the process runs as (its effective user), or "uid N" when the user
// database has no name for it: the user whose rights decide what the door may write.
std::string EffectiveUserName();

// The process's current directory, as it was when first asked (the program never changes it).
const std::string& StartDirectory();

}  // namespace host
