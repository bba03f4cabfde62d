// DOS services backed by the host's files: DOS paths (backslashes, drive letters that name
// host folders, names matched without regard to case), file handles, find first/next with
// DOS attributes, the date and time of day, current drive and directory, the environment and
// running a program. Every operation returns 0 or a DOS error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/system/posix_files.h"
#include "pc/recent_log.h"

namespace host {
class Host;
}

namespace pc {

class Pc;

// DOS file attributes.
namespace attribute {
inline constexpr std::uint8_t kReadOnly = 0x01;
inline constexpr std::uint8_t kHidden = 0x02;
inline constexpr std::uint8_t kSystem = 0x04;
inline constexpr std::uint8_t kDirectory = 0x10;
inline constexpr std::uint8_t kArchive = 0x20;
}  // namespace attribute

// The environment variable that names the command shell. DOS always sets it; on this host
// the stand-in gives it the sysop's login shell (SHELL), else kDefaultShell, when the
// environment has none.
inline constexpr std::string_view kComspec = "COMSPEC";
inline constexpr std::string_view kLoginShell = "SHELL";
inline constexpr const char* kDefaultShell = "/bin/sh";

enum class OpenMode { kRead, kWrite, kReadWrite };

// What a path names, as Dos::Examine finds it.
enum class PathKind { kMissing, kFile, kFolder, kOther };
struct PathState {
  PathKind kind = PathKind::kMissing;
  bool writable = false;  // the process may write it (a folder: make files in it), as the kernel says
  bool link = false;      // the name itself is a symbolic link (what it names is `kind`)
  bool read_only = false;  // a file without its owner's write bit, which DOS opens for reading only
  std::string host_path;  // the host path the DOS path names
};

// How long a lock is waited for. Meanwhile it is tried again at every close of the file
// (which lets a lock go) and, for a lock let go without a close, every kLockRecheckMs; where
// the host gives no watch on the closes, every kLockRetryMs.
inline constexpr int kLockWaitLimitMs = 30'000;
inline constexpr int kLockRecheckMs = 100;
inline constexpr int kLockRetryMs = 20;

// Where a seek's offset is counted from.
enum class SeekOrigin { kStart, kCurrent, kEnd };

struct DosDate {
  int year = 0, month = 0, day = 0, day_of_week = 0;  // day_of_week 0 = Sunday
};
struct DosTime {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// One entry of a folder as ListFolder finds it: the name itself, links not followed.
enum class EntryKind { kFile, kFolder, kSymbolicLink, kFifo, kOther };
struct FolderEntry {
  std::string name;  // as it is on disk
  EntryKind kind = EntryKind::kOther;
  std::uint64_t link_count = 0;  // names the entry has (a file with more than one is a hard link)
};

// One match of FindFirst / FindNext.
struct FindData {
  std::string name;  // as it is on disk
  std::uint8_t attributes = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;  // the file's time stamp, nanoseconds since 1970
  // search state
  std::string host_directory;
  std::string pattern;
  std::uint8_t search_attributes = 0;
  std::vector<std::string> entries;
  std::size_t next = 0;
};

// The file services whose order decides what a power cut leaves, as the trace records them.
enum class FileService { kCommit, kRename, kCommitFolder };
struct FileServiceCall {
  FileService service = FileService::kCommit;
  std::string path;  // host path: the file flushed, the one renamed, the folder flushed
  std::string to;    // a rename's new name
};
// The latest of those calls that succeeded, for tests and diagnostics.
using FileServiceTrace = RecentLog<FileServiceCall, 64>;

class Dos {
 public:
  explicit Dos(Pc& pc);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // Which host folder a drive letter names; C: is the host's root unless set otherwise.
  void SetDriveRoot(char drive_letter, std::string host_folder);

  // The host path a DOS path names: drive letters mapped, backslashes turned into slashes,
  // each existing component matched without regard to case (an exact spelling wins, else the
  // first in byte order); a missing component keeps its spelling. A path that begins with "/"
  // starts at the host's root. `error` gets 3 when a folder on the way does not exist, 15 for
  // a drive that names no folder.
  std::string HostPath(std::string_view dos_path, int* error = nullptr) const;

  // Files. Handles are small integers; every handle still open is closed with the Dos.
  int Open(std::string_view path, OpenMode mode, int& handle);
  // Opens for reading only an ordinary file that the name itself is and that has no other
  // name: a symbolic link (the last part of the path), a FIFO, a device or a socket is not
  // opened, not even for a moment that could wait on a FIFO with no writer, and a file with
  // more than one link (a hard link to a file elsewhere, perhaps another user's) is closed
  // unread; both give 5 (access denied) with `not_a_file` set. For files that another
  // program may have put in a folder. A folder gives 5 too, with `not_a_file` clear, as
  // Open does.
  int OpenOrdinaryFile(std::string_view path, int& handle, bool& not_a_file);
  // OpenOrdinaryFile for a host path spelt exactly as it is on disk (a folder's host path and
  // a name as a listing of it gave them): taken as it is, no name of it matched again without
  // regard to case. For many files of one folder, resolved once.
  int OpenOrdinaryHostFile(const std::string& host_path, int& handle, bool& not_a_file);
  // Creates the file, or empties it when it exists.
  int Create(std::string_view path, int& handle);
  // Opens for reading and writing, creating the file empty when it does not exist.
  int OpenOrCreate(std::string_view path, int& handle);
  // Creates a new file for reading and writing; fails with 5 (access denied) when the name
  // exists already, whatever it is. A symbolic link of that name is not followed, so what it
  // names is never written.
  int CreateNew(std::string_view path, int& handle);
  // Creates a new file of a name that no other file has, beside others: the DOS path `prefix`,
  // eight hexadecimal digits and `suffix` (DOS 3's "create unique file"). A name that exists,
  // a symbolic link included, is passed over. `path` gets the host path of the file made.
  int CreateUnique(std::string_view prefix, std::string_view suffix, int& handle, std::string& path);
  // Reads at most `length` bytes; `bytes_read` 0 means the end of the file. Like DOS with
  // BREAK ON, a read first acts on a termination signal that has arrived (Pc::Pump ends the
  // program through the usual end path), so that no loop over input, not even one over an
  // endless device, outlives a SIGTERM.
  int Read(int handle, void* buffer, std::size_t length, std::size_t& bytes_read);
  int Write(int handle, const void* data, std::size_t length);
  // Moves the file position to `offset` from the origin; `position` gets the new one. A value
  // that is no SeekOrigin gives DOS error 1 (invalid function).
  int Seek(int handle, std::int64_t offset, SeekOrigin origin, std::int64_t& position);
  int Truncate(int handle, std::int64_t length);
  int FileSize(int handle, std::int64_t& size);
  int Commit(int handle);  // flushes the file to the disk
  // Gives the open file the owner, group and permission bits of the file at `path`, as far
  // as the process may (a file that replaces another keeps what the sysop set on it).
  // `owner_kept` tells whether the open file now has both the owner and the group.
  int CopyOwnerAndPermissions(std::string_view path, int handle, bool& owner_kept);
  int Close(int handle);
  // Deletes a file; a symbolic link is deleted itself, not what it names.
  int Delete(std::string_view path);
  // Delete for a host path spelt exactly as it is on disk, as OpenOrdinaryHostFile takes it.
  int DeleteHostFile(const std::string& host_path);
  // Renames a file, replacing a file of the new name in one step.
  int Rename(std::string_view from, std::string_view to);
  // Flushes the entries of the folder that holds `path` to the disk, so that a rename or a
  // deletion there survives a power cut.
  int CommitFolder(std::string_view path);
  // A new file's last steps: the bytes written to its open handle, the file flushed to the
  // disk and closed, then renamed over `target`. The handle is closed in any case; on an
  // error the new file is left for the caller to delete.
  int FinishNewFile(int handle, std::string_view bytes, std::string_view new_file, std::string_view target);
  // The file that `path` names, with every symbolic link on the way followed, as a full host
  // path (which is a DOS path too). The file must exist.
  int ResolveLinks(std::string_view path, std::string& resolved);
  // What `path` names and whether it may be written, links followed; opens and changes
  // nothing. A path that does not lead anywhere is kMissing, with 0 returned; the answer is a
  // DOS error code only for a drive that names no folder.
  int Examine(std::string_view path, PathState& state) const;
  // Advisory locks on a whole open file: shared for reading, exclusive for writing. While
  // another program (or another handle) holds a lock that conflicts, the wait sleeps on the
  // file's closes (host::FileCloseWatch) and tries again the moment one comes, so a waiter
  // takes the lock as soon as its holder lets go; it is spent in Pc::DelayUnless, so the
  // keys go to the keyboard buffer, the screen stays current and a termination signal ends
  // the program. Every waiter tries at every close, so none is passed over for good. After
  // kLockWaitLimitMs it gives up with error 5 (access denied), as DOS does for a file that
  // another program has locked.
  int LockShared(int handle);
  int LockExclusive(int handle);
  // True when the handle and the path name the same file on disk.
  bool SameFile(int handle, std::string_view path);

  // Ordinary files (not directories nor other kinds) matching the pattern (* and ?, case
  // ignored), plus those with the hidden, system or directory attributes asked for.
  // Matches come in byte order of their names, so every run sees the same order.
  // FindFirst gives 2 when nothing matches; FindNext gives 18 after the last match.
  int FindFirst(std::string_view pattern, std::uint8_t attributes, FindData& data);
  int FindNext(FindData& data);
  // Every entry of the folder, hidden ones and those of every kind included, each as its name
  // is (a symbolic link is not followed), in byte order of the names. 3 for a folder that is
  // missing or is none, another DOS error when it cannot be read. Opens no entry.
  int ListFolder(std::string_view folder, std::vector<FolderEntry>& entries);

  DosDate GetDate() const;
  DosTime GetTime() const;
  // Now as seconds since 1970 UTC, and the local zone's offset from UTC.
  std::int64_t UtcSeconds() const;
  std::int64_t UtcOffsetS() const;

  // Current drive (0 = A:) and directory.
  int CurrentDrive() const;
  int SetCurrentDrive(int drive);
  // The current directory as a full DOS path with its drive letter, e.g. C:\BBS\DOORS.
  std::string CurrentDirectory() const;
  int ChangeDirectory(std::string_view path);
  // The host folder that relative paths are taken from.
  const std::string& HostWorkingDirectory() const { return cwd_; }

  std::optional<std::string> GetEnv(std::string_view name) const;
  void SetEnv(std::string name, std::string value) { env_[std::move(name)] = std::move(value); }

  // Runs a program with the sysop's terminal handed over; the command tail is split on
  // blanks. Without a sysop's terminal nothing is run and the answer is 5 (access denied):
  // nobody could use the program, and a caller on standard input and output must never get
  // it. A program that cannot be started gives 2.
  int Exec(std::string_view program, std::string_view command_tail, int& exit_status);
  // True when Exec can run a program: there is a sysop's terminal to hand over to it.
  bool CanExec() const;
  // Commit, Rename and CommitFolder as they were done, oldest first.
  const FileServiceTrace& Trace() const { return trace_; }
  // Called after each of those calls, for a test that stops the program at one of them.
  void SetFileServiceHook(std::function<void(const FileServiceCall&)> hook) { file_service_hook_ = std::move(hook); }
  // The shell the sysop's Alt+D runs, as WALLNOTE_SHELL names it (see shell_setting.h):
  // nothing when the setting is unset, empty or not one the door knows.
  std::optional<std::string> ShellProgram() const;

 private:
  struct OpenFile;
  // The host folder that a drive's relative paths start from.
  std::string DriveDirectory(char drive_letter) const;
  // Takes the drive letter or leading separator off a DOS path and gives the host folder its
  // names start from; 0 or the DOS error for a drive that names no folder.
  int StartFolder(std::string_view& rest, std::string& folder) const;
  // The open file of a handle, or nullptr.
  OpenFile* FileOf(int handle) const;
  int AddFile(int fd, std::string host_path);
  // A file of PcSettings::served_files, opened for reading.
  bool Served(std::string_view path) const;
  int OpenServed(std::string_view path, int& handle);
  // Takes a lock of the kind, waiting as LockShared and LockExclusive say.
  int Lock(int handle, host::LockKind kind);
  // Opens for reading and writing, creating the file when missing as the options say.
  int OpenForWriting(std::string_view path, host::OpenOptions options, int& handle);
  // Steps `data` to its next entry that the search attributes admit; `none` when there is none.
  int NextMatch(FindData& data, int none) const;
  // The names in a DOS folder, sorted, and the host folder they are in; a DOS error code.
  int SortedNames(std::string_view folder, std::string& host_folder, std::vector<std::string>& names) const;

  Pc& pc_;
  char current_drive_letter_ = 'C';
  // Current folder of every drive other than the current one that has been changed to.
  std::map<char, std::string> drive_directories_;
  std::map<char, std::string> drive_roots_;
  std::string cwd_;
  std::map<std::string, std::string> env_;
  std::vector<std::unique_ptr<OpenFile>> files_;
  FileServiceTrace trace_;
  std::function<void(const FileServiceCall&)> file_service_hook_;
  void RecordFileService(FileServiceCall call);
};

}  // namespace pc
