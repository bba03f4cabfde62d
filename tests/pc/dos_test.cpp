/*
 * Drives the DOS file, directory, search, clock, environment and program calls of a Pc against
 * real files in a temporary folder, with a fake host supplying time and program runs. The fixture
 * makes the folder first, then a Pc whose working directory it is. Tests prepare and check files
 * directly on disk, so the DOS calls in between are judged by an independent view. Failures come
 * back as return codes, with 0 for success, and handles start at -1 so that an untouched one can
 * be recognised. The tests rely on a Linux host with case-sensitive file names, /proc and
 * /dev/full.
 */
#include "pc/dos.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "host/fake_host.h"
#include "pc/pc.h"
#include "pc/runtime.h"

namespace {

namespace fs = std::filesystem;
namespace re = pc::runtime_error;
namespace at = pc::attribute;

// Mode 0444: setting it removes every write bit, the owner's included, which is the bit the
// refusals depend on.
constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

// A fresh folder of real files per test, with a Pc whose current directory it is.
class DosTest : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, so the folder and the fake host exist
  // before the Pc that is built from them.
  DosTest() : folder_(MakeFolder()), machine_(std::make_unique<pc::Pc>(fake_, Settings(folder_))) {}
  // The Pc goes first, which closes handles a test left open before their files are deleted. The
  // error_code form of remove_all reports a failure without throwing out of the destructor.
  ~DosTest() override {
    machine_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Two random numbers in the name keep test processes that run side by side out of each other's
  // folders. It is static because it runs while the fixture is still being constructed, and
  // because the lock test makes further folders with it.
  static fs::path MakeFolder() {
    std::random_device random;
    fs::path folder = fs::temp_directory_path() /
                      ("wallnote-dos-" + std::to_string(random()) + "-" + std::to_string(random()));
    fs::create_directories(folder);
    return folder;
  }
  // COMSPEC is given a fixed value here, so the tests that read or run it do not depend on the
  // shell of whoever runs them.
  static pc::PcSettings Settings(const fs::path& folder) {
    pc::PcSettings settings;
    settings.working_directory = folder.string();
    settings.environment["COMSPEC"] = "/bin/sh";
    return settings;
  }
  // Writes behind the back of the DOS layer: the name lands on disk in exactly the case given,
  // missing parent folders are made, and earlier contents are replaced.
  void Put(const std::string& name, const std::string& bytes) {
    fs::create_directories((folder_ / name).parent_path());
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  // A missing file reads as an empty string, so comparing with non-empty contents also proves that
  // the file exists under this exact spelling.
  std::string Get(const std::string& name) {
    std::ifstream in(folder_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Looks through machine_ at each call, so it stays right after a test has replaced the Pc. A
  // reference kept from before would dangle.
  pc::Dos& dos() { return machine_->dos; }

  // The whole contents of a file read through DOS, or "!code" when it cannot be opened.
  std::string ReadThroughDos(const std::string& path) {
    int handle = -1;
    const int error = dos().Open(path, pc::OpenMode::kRead, handle);
    // The error becomes part of the string, so a failed open shows up in the caller's comparison
    // together with its code.
    if (error != 0) return "!" + std::to_string(error);
    std::string contents;
    // Contents longer than 64 bytes take several reads. The loop ends at a read that succeeds with
    // no bytes, which is the end of the file, or at one that fails.
    char buffer[64];
    std::size_t got = 0;
    while (dos().Read(handle, buffer, sizeof buffer, got) == 0 && got > 0) contents.append(buffer, got);
    EXPECT_EQ(dos().Close(handle), 0);
    return contents;
  }

  // The order of these three fields matters: the Pc is made from the other two and must be
  // declared last, so that it is built after them and destroyed before them.
  fs::path folder_;
  host::FakeHost fake_;
  std::unique_ptr<pc::Pc> machine_;
};

struct PathCase {
  std::string name;
  std::string dos_path;  // {folder} stands for the test folder as a host path
  std::string contents;  // of the file it should name
};

TEST_F(DosTest, PathsFindFilesWhateverTheirCaseAndSeparators) {
  Put("DOOR.SYS", "door");
  Put("bbs/node.dat", "node");
  Put("Sub/Mixed.Txt", "mixed");
  // With D: rooted at the test folder, D:\BBS\node.dat has to find bbs/node.dat inside it.
  dos().SetDriveRoot('D', folder_.string());
  // The dotted case walks into bbs, stays there, goes back up, enters Sub, goes up again and ends
  // at DOOR.SYS in the test folder.
  const PathCase cases[] = {
      {"LowerCaseName", "door.sys", "door"},
      {"UpperCaseFolderAndFile", "BBS\\NODE.DAT", "node"},
      {"ForwardSlashes", "sub/MIXED.TXT", "mixed"},
      {"DriveMappedToFolder", "D:\\BBS\\node.dat", "node"},
      {"DriveLetterInLowerCase", "d:\\sub\\mixed.txt", "mixed"},
      {"DriveRelativePath", "D:door.sys", "door"},
      {"DotAndDotDot", "bbs\\.\\..\\sub\\..\\Door.Sys", "door"},
      {"DoubledSeparator", "bbs\\\\node.dat", "node"},
      {"HostAbsolutePath", "{folder}/bbs/node.dat", "node"},
      {"HostAbsolutePathInOtherCase", "{folder}/BBS/NODE.DAT", "node"},
  };
  for (const PathCase& c : cases) {
    std::string path = c.dos_path;
    // The marker {folder} is eight characters long. It is filled in here because the random folder
    // name is known only at run time.
    if (path.starts_with("{folder}")) path.replace(0, 8, folder_.string());
    EXPECT_EQ(ReadThroughDos(path), c.contents) << c.name;
  }
}

TEST_F(DosTest, BackslashStartsAtTheCurrentDrivesRoot) {
  Put("BBS/NODE.DAT", "node");
  // The first path below names no drive and the second names C:. Both reaching the same file shows
  // that C: is the current drive of a fresh Pc.
  dos().SetDriveRoot('C', folder_.string());
  EXPECT_EQ(ReadThroughDos("\\bbs\\node.dat"), "node");
  EXPECT_EQ(ReadThroughDos("C:\\bbs\\node.dat"), "node");
}

TEST_F(DosTest, ACreatedFileKeepsTheSpellingGivenInsideTheFoldersOnDisk) {
  fs::create_directories(folder_ / "BBS");
  int handle = -1;
  // The folder part is matched to the existing BBS, while the new last part has nothing to match
  // and is kept as typed: New.Txt.
  ASSERT_EQ(dos().Create("bbs\\New.Txt", handle), 0);
  ASSERT_EQ(dos().Write(handle, "abc", 3), 0);
  ASSERT_EQ(dos().Close(handle), 0);
  EXPECT_EQ(Get("BBS/New.Txt"), "abc");
  // On a case-sensitive disk a second folder bbs could stand beside BBS, so its absence is checked
  // separately.
  EXPECT_FALSE(fs::exists(folder_ / "bbs"));
}

// Each value selects one DOS call in the switch of the failure test, so cases with different calls
// can share one table.
enum class Operation { kOpenRead, kOpenWrite, kCreate, kOpenOrCreate, kDelete, kRenameFrom, kChangeDirectory };

struct ErrorCase {
  std::string name;
  Operation operation;
  std::string path;
  int expected;
};

TEST_F(DosTest, FailuresGiveTheDosErrorCodes) {
  Put("DOOR.SYS", "door");
  fs::create_directories(folder_ / "FOLDER");
  // What is missing decides the code: NONE.DAT alone is a file not found, while NOWHERE\NONE.DAT
  // fails on its folder and is a path not found. A file standing where a folder is needed counts
  // as a missing path too, and so does a change of directory to a file.
  const ErrorCase cases[] = {
      {"MissingFile", Operation::kOpenRead, "NONE.DAT", re::kFileNotFound},
      {"MissingFolder", Operation::kOpenRead, "NOWHERE\\NONE.DAT", re::kPathNotFound},
      {"FileUsedAsFolder", Operation::kOpenRead, "DOOR.SYS\\NONE.DAT", re::kPathNotFound},
      {"DriveWithoutFolder", Operation::kOpenRead, "Q:\\DOOR.SYS", re::kInvalidDrive},
      {"OpenAFolder", Operation::kOpenRead, "folder", re::kAccessDenied},
      {"WriteMissingFile", Operation::kOpenWrite, "NONE.DAT", re::kFileNotFound},
      {"CreateInMissingFolder", Operation::kCreate, "NOWHERE\\NEW.DAT", re::kPathNotFound},
      {"CreateOverAFolder", Operation::kCreate, "FOLDER", re::kAccessDenied},
      {"OpenOrCreateInMissingFolder", Operation::kOpenOrCreate, "NOWHERE\\NEW.DAT", re::kPathNotFound},
      {"DeleteMissingFile", Operation::kDelete, "NONE.DAT", re::kFileNotFound},
      {"DeleteInMissingFolder", Operation::kDelete, "NOWHERE\\NONE.DAT", re::kPathNotFound},
      {"DeleteAFolder", Operation::kDelete, "FOLDER", re::kAccessDenied},
      {"RenameMissingFile", Operation::kRenameFrom, "NONE.DAT", re::kFileNotFound},
      {"ChangeToMissingFolder", Operation::kChangeDirectory, "NOWHERE", re::kPathNotFound},
      {"ChangeToAFile", Operation::kChangeDirectory, "DOOR.SYS", re::kPathNotFound},
  };
  for (const ErrorCase& c : cases) {
    // The handle is reset for each case, so the check after the switch proves that the failing
    // call itself left it alone.
    int handle = -1;
    int result = 0;
    switch (c.operation) {
      case Operation::kOpenRead: result = dos().Open(c.path, pc::OpenMode::kRead, handle); break;
      case Operation::kOpenWrite: result = dos().Open(c.path, pc::OpenMode::kWrite, handle); break;
      case Operation::kCreate: result = dos().Create(c.path, handle); break;
      case Operation::kOpenOrCreate: result = dos().OpenOrCreate(c.path, handle); break;
      case Operation::kDelete: result = dos().Delete(c.path); break;
      // The new name does not matter here, since the source is missing and the call has to fail on
      // that.
      case Operation::kRenameFrom: result = dos().Rename(c.path, "OTHER.DAT"); break;
      case Operation::kChangeDirectory: result = dos().ChangeDirectory(c.path); break;
    }
    EXPECT_EQ(result, c.expected) << c.name;
    EXPECT_EQ(handle, -1) << c.name;
  }
  // A failed open or create must leave no file or folder behind, and FOLDER must survive the
  // attempts to create over it and to delete it.
  EXPECT_FALSE(fs::exists(folder_ / "NONE.DAT"));
  EXPECT_FALSE(fs::exists(folder_ / "NOWHERE"));
  EXPECT_TRUE(fs::is_directory(folder_ / "FOLDER"));
}

// The owner's write bit decides, for root too (these tests may well run as root).
TEST_F(DosTest, AReadOnlyFileIsRefusedForEveryChange) {
  Put("RO.DAT", "keep");
  Put("OTHER.DAT", "other");
  fs::permissions(folder_ / "RO.DAT", kReadOnly);
  int handle = -1;
  EXPECT_EQ(dos().Open("ro.dat", pc::OpenMode::kWrite, handle), re::kAccessDenied);
  EXPECT_EQ(dos().Open("ro.dat", pc::OpenMode::kReadWrite, handle), re::kAccessDenied);
  EXPECT_EQ(dos().Create("ro.dat", handle), re::kAccessDenied);
  EXPECT_EQ(dos().OpenOrCreate("ro.dat", handle), re::kAccessDenied);
  EXPECT_EQ(dos().Delete("ro.dat"), re::kAccessDenied);
  // Here the read-only file is the target: replacing it by a rename would destroy its contents
  // just as a write would.
  EXPECT_EQ(dos().Rename("other.dat", "ro.dat"), re::kAccessDenied);
  EXPECT_EQ(handle, -1);
  // The refused Create is the one to watch: had it emptied the file before failing, this would
  // read as an empty string.
  EXPECT_EQ(ReadThroughDos("ro.dat"), "keep");
  EXPECT_EQ(Get("OTHER.DAT"), "other");
}

// A host path as a listing spelt it is taken as it is: another spelling is no file, and the
// refusals of OpenOrdinaryFile and Delete hold for it.
TEST_F(DosTest, AListedHostPathIsTakenAsSpeltWithTheSameRefusals) {
  Put("IN/P.WLN", "post");
  Put("IN/RO.WLN", "keep");
  Put("IN/TARGET.WLN", "target");
  fs::create_directories(folder_ / "IN" / "DIR.WLN");
  fs::permissions(folder_ / "IN" / "RO.WLN", kReadOnly);
  // A relative link target is resolved from the folder that holds the link, so this one names
  // IN/TARGET.WLN.
  ASSERT_EQ(::symlink("TARGET.WLN", (folder_ / "IN" / "LINK.WLN").c_str()), 0);
  // A hard link is a second name for the same file, with no link to be seen in the name itself.
  // The table expects it to be refused like the symbolic link.
  ASSERT_EQ(::link((folder_ / "IN" / "TARGET.WLN").c_str(), (folder_ / "IN" / "HARD.WLN").c_str()), 0);
  const std::string in = (folder_ / "IN").string() + "/";
  struct Case {
    const char* name;
    int open;          // OpenOrdinaryHostFile
    bool not_a_file;
    int remove;        // DeleteHostFile
  };
  // The wrongly spelt p.wln is tried while P.WLN is still on disk, so its refusal comes from the
  // spelling. P.WLN is therefore left until last, when its own deletion succeeds. RO.WLN shows
  // that the two calls differ: it may be opened but not deleted.
  for (const Case& c : {Case{"p.wln", re::kFileNotFound, false, re::kFileNotFound},
                        Case{"RO.WLN", 0, false, re::kAccessDenied},
                        Case{"DIR.WLN", re::kAccessDenied, false, re::kAccessDenied},
                        Case{"LINK.WLN", re::kAccessDenied, true, 0},
                        Case{"HARD.WLN", re::kAccessDenied, true, 0},
                        Case{"P.WLN", 0, false, 0}}) {
    int handle = -1;
    bool not_a_file = false;
    EXPECT_EQ(dos().OpenOrdinaryHostFile(in + c.name, handle, not_a_file), c.open) << c.name;
    EXPECT_EQ(not_a_file, c.not_a_file) << c.name;
    // Only the cases expected to open bring back a handle. It is closed before the same name is
    // deleted.
    if (handle >= 0) {
      EXPECT_EQ(dos().Close(handle), 0);
    }
    EXPECT_EQ(dos().DeleteHostFile(in + c.name), c.remove) << c.name;
  }
  // A missing folder is told apart from a missing name here too, as it is for DOS paths.
  EXPECT_EQ(dos().DeleteHostFile(in + "NONE/P.WLN"), re::kPathNotFound);
  EXPECT_FALSE(fs::exists(folder_ / "IN" / "P.WLN"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder_ / "IN" / "LINK.WLN")));
  // Both the symbolic and the hard link to this file have been deleted by now, and only those
  // names may have gone.
  EXPECT_EQ(Get("IN/TARGET.WLN"), "target");
  EXPECT_EQ(Get("IN/RO.WLN"), "keep");
  EXPECT_TRUE(fs::is_directory(folder_ / "IN" / "DIR.WLN"));
}

TEST_F(DosTest, RenameReplacesTheTargetWhateverItsCase) {
  Put("NEW.TMP", "new");
  Put("WNOTE.DAT", "old");
  ASSERT_EQ(dos().Rename("new.tmp", "wnote.dat"), 0);
  EXPECT_FALSE(fs::exists(folder_ / "NEW.TMP"));
  // Had the rename taken the new name literally, the disk would hold wnote.dat beside an unchanged
  // WNOTE.DAT. The existing spelling has to win.
  EXPECT_FALSE(fs::exists(folder_ / "wnote.dat"));
  EXPECT_EQ(Get("WNOTE.DAT"), "new");
  Put("A.TMP", "a");
  // The target's folder is missing, so the rename fails and the source must stay where it was.
  EXPECT_EQ(dos().Rename("a.tmp", "NOWHERE\\A.DAT"), re::kPathNotFound);
  EXPECT_EQ(Get("A.TMP"), "a");
}

// A new file is made only where no name is: a link is never followed to what it names.
// Deleting a link deletes the link; the file it names stays, and links resolve to it.
// Each file CreateUnique makes has a name of its own beside the others, the prefix, eight
// hexadecimal digits and the suffix, with the usual mode of a new file; the DOS path's
// folder is matched without case, as every DOS path is.
TEST_F(DosTest, CreateUniqueMakesANewFileOfANameOfItsOwn) {
  fs::create_directories(folder_ / "Web");
  Put("Web/wall.json", "old");
  // The mask takes bits away from a new file's mode: 0666 without 022 gives the 0644 expected
  // below. It belongs to the whole process, so the old value is kept and put back after the loop.
  const mode_t umask_before = ::umask(022);
  std::vector<std::string> paths;
  // The files are left on disk, so each later call has to find a name beside all the earlier ones.
  for (int n = 0; n < 20; ++n) {
    int handle = -1;
    std::string path;
    ASSERT_EQ(dos().CreateUnique("WEB\\wall.json.", ".$$$", handle, path), 0);
    ASSERT_EQ(dos().Write(handle, "x", 1), 0);
    ASSERT_EQ(dos().Close(handle), 0);
    paths.push_back(path);
  }
  ::umask(umask_before);
  // Sorting brings equal paths next to each other, which is where adjacent_find looks for a
  // duplicate.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(std::adjacent_find(paths.begin(), paths.end()), paths.end()) << "a name made twice";
  const std::regex name(R"(wall\.json\.[0-9a-f]{8}\.\$\$\$)");
  for (const std::string& path : paths) {
    EXPECT_EQ(fs::path(path).parent_path(), folder_ / "Web") << path;
    EXPECT_TRUE(std::regex_match(fs::path(path).filename().string(), name)) << path;
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask 07777 drops the file type bits of st_mode and leaves only the permission and
    // special bits.
    EXPECT_EQ(status.st_mode & 07777, 0644u) << path;
  }
  EXPECT_EQ(Get("Web/wall.json"), "old");
  int handle = -1;
  std::string path;
  EXPECT_EQ(dos().CreateUnique("NOWHERE\\wall.json.", ".$$$", handle, path), re::kPathNotFound);
  EXPECT_EQ(handle, -1);
}

TEST_F(DosTest, CreateNewAndDeleteNeverFollowALink) {
  Put("TARGET.DAT", "target");
  ASSERT_EQ(::symlink("TARGET.DAT", (folder_ / "LINK.DAT").c_str()), 0);
  // This link names nothing. A create that followed it would make NOWHERE.DAT, which is why that
  // name is checked after the loop.
  ASSERT_EQ(::symlink("NOWHERE.DAT", (folder_ / "DANGLING.DAT").c_str()), 0);
  for (const char* name : {"TARGET.DAT", "LINK.DAT", "DANGLING.DAT"}) {
    int handle = -1;
    EXPECT_EQ(dos().CreateNew(name, handle), re::kAccessDenied) << name;
    EXPECT_EQ(handle, -1) << name;
  }
  EXPECT_FALSE(fs::exists(folder_ / "NOWHERE.DAT"));
  std::string resolved;
  ASSERT_EQ(dos().ResolveLinks("link.dat", resolved), 0);
  // The temporary folder may itself be reached through links, so the expected path is resolved in
  // full before the comparison.
  EXPECT_EQ(fs::path(resolved), fs::canonical(folder_ / "TARGET.DAT"));
  EXPECT_EQ(dos().ResolveLinks("dangling.dat", resolved), re::kFileNotFound);
  for (const char* name : {"LINK.DAT", "DANGLING.DAT"}) {
    EXPECT_EQ(dos().Delete(name), 0) << name;
    // symlink_status looks at the link itself. A plain exists would follow it and call
    // DANGLING.DAT absent even if the link were still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder_ / name))) << name;
  }
  EXPECT_EQ(Get("TARGET.DAT"), "target");
  int handle = -1;
  ASSERT_EQ(dos().CreateNew("new.dat", handle), 0);
  EXPECT_EQ(dos().Close(handle), 0);
  EXPECT_TRUE(fs::is_regular_file(folder_ / "new.dat"));
}

TEST_F(DosTest, HandlesReadWriteSeekAndTruncate) {
  int handle = -1;
  ASSERT_EQ(dos().OpenOrCreate("DATA.BIN", handle), 0);
  ASSERT_EQ(dos().Write(handle, "0123456789", 10), 0);
  std::int64_t position = -1;
  // Four bytes back from the end of ten is position 6. The read below asks for eight bytes and
  // gets the four that remain, which is a success and not an error.
  ASSERT_EQ(dos().Seek(handle, -4, pc::SeekOrigin::kEnd, position), 0);
  EXPECT_EQ(position, 6);
  char buffer[8] = {};
  std::size_t got = 0;
  ASSERT_EQ(dos().Read(handle, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(std::string(buffer, got), "6789");
  // The cut keeps bytes 0 to 2, so the size becomes 3 and the file ends up as 012.
  ASSERT_EQ(dos().Truncate(handle, 3), 0);
  std::int64_t size = 0;
  ASSERT_EQ(dos().FileSize(handle, size), 0);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(dos().Commit(handle), 0);
  // An origin outside the enumeration has to be refused with code 1 instead of being taken for a
  // valid one.
  EXPECT_EQ(dos().Seek(handle, 0, static_cast<pc::SeekOrigin>(7), position), 1);
  ASSERT_EQ(dos().Close(handle), 0);
  EXPECT_EQ(Get("DATA.BIN"), "012");
  // A closed handle is no handle at all.
  EXPECT_EQ(dos().Close(handle), re::kInvalidHandle);
  EXPECT_EQ(dos().Read(handle, buffer, 1, got), re::kInvalidHandle);
  EXPECT_EQ(dos().Write(handle, "x", 1), re::kInvalidHandle);
  // OpenOrCreate keeps what is there; Create empties it.
  ASSERT_EQ(dos().OpenOrCreate("data.bin", handle), 0);
  ASSERT_EQ(dos().FileSize(handle, size), 0);
  EXPECT_EQ(size, 3);
  ASSERT_EQ(dos().Close(handle), 0);
  // The name differs in case from DATA.BIN, so this also shows that Create finds and empties the
  // existing file.
  ASSERT_EQ(dos().Create("data.bin", handle), 0);
  ASSERT_EQ(dos().FileSize(handle, size), 0);
  EXPECT_EQ(size, 0);
  ASSERT_EQ(dos().Close(handle), 0);
}

TEST_F(DosTest, AWriteToAFullDiskFailsWithDiskWriteError) {
  int handle = -1;
  // On Linux this device opens normally and fails each write with the error of a full disk. The
  // failure must come from Write, while Close still succeeds.
  ASSERT_EQ(dos().Open("/dev/full", pc::OpenMode::kWrite, handle), 0);
  EXPECT_EQ(dos().Write(handle, "x", 1), re::kDiskWriteError);
  EXPECT_EQ(dos().Close(handle), 0);
}

TEST_F(DosTest, SameFileComparesTheFileOnDiskAndLocksAreGranted) {
  Put("NODE.DAT", "n");
  Put("OTHER.DAT", "o");
  int first = -1, second = -1;
  ASSERT_EQ(dos().Open("NODE.DAT", pc::OpenMode::kRead, first), 0);
  ASSERT_EQ(dos().Open("node.dat", pc::OpenMode::kRead, second), 0);
  EXPECT_NE(first, second);
  EXPECT_TRUE(dos().SameFile(first, "node.DAT"));
  EXPECT_FALSE(dos().SameFile(first, "OTHER.DAT"));
  // A path that names no file is simply not the same file; the answer is false and there is no
  // error code to look at.
  EXPECT_FALSE(dos().SameFile(first, "MISSING.DAT"));
  // Two shared locks on one file do not wait for each other.
  EXPECT_EQ(dos().LockShared(first), 0);
  EXPECT_EQ(dos().LockShared(second), 0);
  // The second handle's shared lock would keep the first from getting an exclusive one, so it has
  // to be given up before the next call.
  EXPECT_EQ(dos().Close(second), 0);
  EXPECT_EQ(dos().LockExclusive(first), 0);
  EXPECT_EQ(dos().Close(first), 0);
  EXPECT_EQ(dos().LockShared(first), re::kInvalidHandle);
}

// A host whose wait shows the lock's waiter at work: `on_wait` runs at each wait with the
// descriptor it watches, and a wait whose descriptor is readable then ends at once, as the
// Linux host's does; otherwise the clock moves on to the deadline.
class LockWaitHost : public host::FakeHost {
 public:
  // Runs the hook before looking at the descriptor, so what the hook does to the lock can end this
  // very wait. Without a readable descriptor the fake host's ordinary wait takes over.
  void WaitForInputOrReadable(std::int64_t deadline_monotonic_us, int wake_fd) override {
    ++waits;
    if (on_wait) on_wait(wake_fd);
    // A timeout of zero makes poll answer at once, so no real time passes. A negative descriptor
    // means there is nothing to watch and skips the question.
    pollfd watched{wake_fd, POLLIN, 0};
    if (wake_fd >= 0 && poll(&watched, 1, 0) == 1) {
      woken_by_descriptor = true;
      return;
    }
    WaitForInput(deadline_monotonic_us);
  }
  std::function<void(int)> on_wait;
  int waits = 0;
  bool woken_by_descriptor = false;
};

// Another program holds the lock, and lets it go at the door's first wait: by closing the
// file, which the waiter sees at once and takes the lock with no wait of a timer; or by an
// unlock with the file still open, which the waiter finds when it looks again.
TEST_F(DosTest, AWaiterTakesTheLockWhenTheHolderLetsGo) {
  struct Case {
    const char* name;
    bool close;  // false: unlocked, the file kept open
    bool woken_at_once;
  };
  for (const Case& c : {Case{"closed", true, true}, Case{"unlocked", false, false}}) {
    SCOPED_TRACE(c.name);
    const fs::path folder = DosTest::MakeFolder();
    std::ofstream(folder / "WNOTE.DAT") << "x";
    LockWaitHost host;
    pc::Pc machine(host, DosTest::Settings(folder));
    // A flock belongs to the open file description and not to the process, so this separate open
    // acts as another program even though the test holds both ends.
    int other = ::open((folder / "WNOTE.DAT").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    host.on_wait = [&](int wake_fd) {
      if (other < 0) return;
      EXPECT_GE(wake_fd, 0) << "no watch on the file's closes";
      if (c.close) {
        ::close(other);
      } else {
        ::flock(other, LOCK_UN);
      }
      // Clearing the hook lets the holder act at the first wait only. It also destroys the lambda
      // that is running, so nothing using its captures may follow.
      host.on_wait = nullptr;
    };
    int handle = -1;
    ASSERT_EQ(machine.dos.Open("WNOTE.DAT", pc::OpenMode::kReadWrite, handle), 0);
    // The wait is measured on the fake host's clock, which makes the limits below independent of
    // how fast the test machine is.
    const std::int64_t start_us = host.ElapsedUs();
    EXPECT_EQ(machine.dos.LockExclusive(handle), 0);
    const std::int64_t waited_us = host.ElapsedUs() - start_us;
    EXPECT_EQ(host.woken_by_descriptor, c.woken_at_once);
    if (c.woken_at_once) {
      // The limit is one millisecond in microseconds.
      EXPECT_LT(waited_us, 1000) << "the close should end the wait, not a timer";
      EXPECT_EQ(host.waits, 1);
    } else {
      // An unlock does not wake the watcher, so the lock is found free at the first recheck: after
      // at least one interval and before a second one is over.
      EXPECT_GE(waited_us, std::int64_t{pc::kLockRecheckMs} * 1000);
      EXPECT_LT(waited_us, std::int64_t{pc::kLockRecheckMs} * 2000);
    }
    EXPECT_EQ(machine.dos.Close(handle), 0);
    // In the other case the hook has already closed this descriptor, and its number may since
    // belong to another file.
    if (!c.close) ::close(other);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
}

// Listing the folder opens a descriptor of its own, which is counted too. It is in each result
// alike, so differences between two calls are exact.
std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST_F(DosTest, EndingTheRunClosesEveryHandleStillOpen) {
  Put("A.DAT", "a");
  const std::size_t before = OpenDescriptors();
  int handle = -1;
  ASSERT_EQ(dos().Open("A.DAT", pc::OpenMode::kRead, handle), 0);
  // This overwrites the handle of A.DAT, so the test can no longer close it; only the end of the
  // Pc can.
  ASSERT_EQ(dos().Create("B.DAT", handle), 0);
  EXPECT_EQ(OpenDescriptors(), before + 2);
  machine_.reset();
  EXPECT_EQ(OpenDescriptors(), before);
}

// The attributes name what is wanted beyond ordinary files; 0 asks for ordinary files alone. The
// expected names are in the order the search must give them.
struct FindCase {
  std::string name;
  std::string pattern;
  std::uint8_t attributes;
  std::vector<std::string> expected;
};

TEST_F(DosTest, FindFirstAndNextListMatchesInNameOrder) {
  // The order expected is that of the character codes: 1.MSG comes before 12.MSG because a dot
  // sorts below a digit, and NOEXT before abc.msg because capitals sort below small letters.
  for (const char* name : {"1.MSG", "7.msg", "12.MSG", "abc.msg", "readme.txt", "NOEXT", ".hidden.msg", "ro.msg"})
    Put(std::string("NET/") + name, name);
  // Read-only files are listed without being asked for, unlike hidden ones and folders.
  fs::permissions(folder_ / "NET/ro.msg", kReadOnly);
  fs::create_directories(folder_ / "NET/sub.msg");
  // A pipe is neither an ordinary file nor a folder. Its name matches *.msg, yet it appears in
  // none of the expected lists.
  ASSERT_EQ(::mkfifo((folder_ / "NET/pipe.msg").c_str(), 0666), 0);
  const FindCase cases[] = {
      {"OrdinaryFilesOnly", "net\\*.msg", 0, {"1.MSG", "12.MSG", "7.msg", "abc.msg", "ro.msg"}},
      {"HiddenWhenAsked", "NET\\*.MSG", at::kHidden, {".hidden.msg", "1.MSG", "12.MSG", "7.msg", "abc.msg", "ro.msg"}},
      {"FoldersWhenAsked", "NET/*.msg", at::kDirectory, {"1.MSG", "12.MSG", "7.msg", "abc.msg", "ro.msg", "sub.msg"}},
      {"StarDotStarTakesNamesWithoutDot", "NET\\*.*", 0,
       {"1.MSG", "12.MSG", "7.msg", "NOEXT", "abc.msg", "readme.txt", "ro.msg"}},
      {"NameDotStarTakesTheBareName", "NET\\noext.*", 0, {"NOEXT"}},
      {"StarDotTakesOnlyNamesWithoutDot", "NET\\*.", 0, {"NOEXT"}},
      {"QuestionMarkIsOneCharacter", "NET\\?.msg", 0, {"1.MSG", "7.msg"}},
      {"CaseIgnored", "NET\\README.TXT", 0, {"readme.txt"}},
  };
  for (const FindCase& c : cases) {
    std::vector<std::string> found;
    pc::FindData data;
    for (int result = dos().FindFirst(c.pattern, c.attributes, data); result == 0; result = dos().FindNext(data))
      found.push_back(data.name);
    EXPECT_EQ(found, c.expected) << c.name;
    // The loop has already met the end once; asking again must give the same code and not start
    // over.
    EXPECT_EQ(dos().FindNext(data), re::kNoMoreFiles) << c.name;
  }
}

TEST_F(DosTest, FindFillsAttributesAndSize) {
  Put("NET/12.MSG", "twelve");
  Put("NET/ro.msg", "r");
  Put("NET/.hid", "");
  fs::permissions(folder_ / "NET/ro.msg", kReadOnly);
  fs::create_directories(folder_ / "NET/SUB");
  // A size of -1 means the size is not compared, since what a folder reports depends on the file
  // system.
  struct Expected {
    std::string name;
    std::uint8_t attributes;
    std::int64_t size;
  };
  std::vector<Expected> expected = {
      {".hid", at::kHidden | at::kArchive, 0},
      {"12.MSG", at::kArchive, 6},
      {"SUB", at::kDirectory, -1},
      {"ro.msg", at::kReadOnly | at::kArchive, 1},
  };
  pc::FindData data;
  std::size_t index = 0;
  for (int result = dos().FindFirst("NET\\*.*", at::kHidden | at::kDirectory, data); result == 0;
       result = dos().FindNext(data), ++index) {
    // Stops the test at a surplus entry before it would read beyond the expected list. Too few
    // entries are caught by the count after the loop.
    ASSERT_LT(index, expected.size());
    EXPECT_EQ(data.name, expected[index].name);
    EXPECT_EQ(data.attributes, expected[index].attributes) << data.name;
    if (expected[index].size >= 0) {
      EXPECT_EQ(data.size, expected[index].size) << data.name;
    }
  }
  EXPECT_EQ(index, expected.size());
}

TEST_F(DosTest, FindWithoutMatchesTellsAMissingFolderFromAnEmptyOne) {
  fs::create_directories(folder_ / "EMPTY");
  Put("NET/1.MSG", "1");
  pc::FindData data;
  EXPECT_EQ(dos().FindFirst("EMPTY\\*.msg", 0, data), re::kFileNotFound);
  EXPECT_EQ(dos().FindFirst("NET\\*.zip", 0, data), re::kFileNotFound);
  EXPECT_EQ(dos().FindFirst("NOWHERE\\*.msg", 0, data), re::kPathNotFound);
  // The search runs in the test folder itself, which exists but holds only two folders, so the
  // code is that of a missing file.
  EXPECT_EQ(dos().FindFirst("*.msg", 0, data), re::kFileNotFound);
  EXPECT_EQ(dos().FindNext(data), re::kNoMoreFiles);
}

TEST_F(DosTest, CurrentDriveAndDirectoryAreKeptPerRun) {
  const fs::path process_directory = fs::current_path();
  Put("BBS/DOORS/NODE.DAT", "node");
  dos().SetDriveRoot('D', folder_.string());
  // Drives are numbered from 0 for A:, so 3 is D: and 2 is C:.
  ASSERT_EQ(dos().SetCurrentDrive(3), 0);
  EXPECT_EQ(dos().CurrentDrive(), 3);
  EXPECT_EQ(dos().CurrentDirectory(), "D:\\");
  ASSERT_EQ(dos().ChangeDirectory("bbs\\doors"), 0);
  EXPECT_EQ(dos().CurrentDirectory(), "D:\\BBS\\DOORS");
  EXPECT_EQ(fs::path(dos().HostWorkingDirectory()), folder_ / "BBS" / "DOORS");
  EXPECT_EQ(ReadThroughDos("node.dat"), "node");
  ASSERT_EQ(dos().ChangeDirectory(".."), 0);
  EXPECT_EQ(dos().CurrentDirectory(), "D:\\BBS");
  // Number 16 is Q:, which has no folder behind it. The refused change must leave D: current.
  EXPECT_EQ(dos().SetCurrentDrive(16), re::kInvalidDrive);
  EXPECT_EQ(dos().CurrentDrive(), 3);
  // Leaving a drive and coming back finds its directory as it was left.
  ASSERT_EQ(dos().SetCurrentDrive(2), 0);
  EXPECT_EQ(dos().CurrentDirectory()[0], 'C');
  ASSERT_EQ(dos().SetCurrentDrive(3), 0);
  EXPECT_EQ(dos().CurrentDirectory(), "D:\\BBS");
  EXPECT_EQ(fs::current_path(), process_directory);  // the process's own is never changed
}

TEST_F(DosTest, DateAndTimeComeFromTheClock) {
  fake_.SetStartTime(host::LocalDateTime{2026, 12, 22, 13, 45, 7});
  fake_.SetReadStepUs(1'234'567);
  const pc::DosTime time = dos().GetTime();
  const std::int64_t elapsed_us = fake_.ElapsedUs();
  EXPECT_EQ(time.hour, 13);
  EXPECT_EQ(time.minute, 45);
  // The expected values follow from the elapsed time: 1,234,567 microseconds, for example, would
  // give second 8 and, from the remaining 234,567, hundredths 23.
  EXPECT_EQ(time.second, 7 + elapsed_us / 1'000'000);
  EXPECT_EQ(time.hundredths, elapsed_us % 1'000'000 / 10'000);
  const pc::DosDate date = dos().GetDate();
  EXPECT_EQ(date.year, 2026);
  EXPECT_EQ(date.month, 12);
  EXPECT_EQ(date.day, 22);
  // Days count from 0 for Sunday.
  EXPECT_EQ(date.day_of_week, 2);  // a Tuesday
}

TEST_F(DosTest, EnvironmentAndRunningAProgram) {
  EXPECT_EQ(dos().GetEnv("COMSPEC"), "/bin/sh");
  EXPECT_EQ(dos().GetEnv("comspec"), "/bin/sh");
  EXPECT_FALSE(dos().GetEnv("PROMPT").has_value());
  dos().SetEnv("PROMPT", "$p$g");
  EXPECT_EQ(dos().GetEnv("PROMPT"), "$p$g");

  // The fake host only records the run and reports this status; no shell is started.
  fake_.program_exit_status = 3;
  int status = -1;
  // The argument string is split at spaces and tabs, with runs of them counted as one and those at
  // the ends dropped, which leaves three arguments. The return value says whether the program
  // started; its exit status comes back separately.
  ASSERT_EQ(dos().Exec(*dos().GetEnv("COMSPEC"), " -c  exit\t3 ", status), 0);
  EXPECT_EQ(status, 3);
  ASSERT_EQ(fake_.ProgramsRun().size(), 1u);
  EXPECT_EQ(fake_.ProgramsRun()[0].program, "/bin/sh");
  EXPECT_EQ(fake_.ProgramsRun()[0].arguments, (std::vector<std::string>{"-c", "exit", "3"}));
  EXPECT_EQ(fake_.ProgramsRun()[0].working_directory, dos().HostWorkingDirectory());
  fake_.program_starts = false;
  EXPECT_EQ(dos().Exec("/bin/sh", "", status), re::kFileNotFound);
}

// Without a sysop's terminal no program is run: nobody could use it, and a caller who has
// standard input and output must never get it.
TEST_F(DosTest, NoProgramRunsWithoutASysopsTerminal) {
  fake_.SetHasTerminal(false);
  int status = -1;
  EXPECT_EQ(dos().Exec("/bin/sh", "", status), re::kAccessDenied);
  EXPECT_TRUE(fake_.ProgramsRun().empty());
}

struct ComspecCase {
  const char* name;
  std::map<std::string, std::string> environment;
  std::string comspec;
};

// Does not build on the file fixture, because that one sets COMSPEC itself and would hide the
// fallbacks tested here.
class ComspecTest : public ::testing::TestWithParam<ComspecCase> {};

// The command shell is the one COMSPEC names; without COMSPEC, the sysop's login shell;
// without either, /bin/sh.
TEST_P(ComspecTest, NamesTheCommandShell) {
  host::FakeHost host;
  pc::PcSettings settings;
  // Replaces the whole environment of the settings, so the variables of the case are the only ones
  // the Pc is given.
  settings.environment = GetParam().environment;
  pc::Pc machine(host, settings);
  EXPECT_EQ(machine.dos.GetEnv("COMSPEC"), GetParam().comspec);
}

// An empty variable counts as a missing one: an empty COMSPEC falls through to SHELL, and an empty
// SHELL to /bin/sh.
INSTANTIATE_TEST_SUITE_P(
    Environments, ComspecTest,
    ::testing::Values(ComspecCase{"Comspec", {{"COMSPEC", "/usr/bin/zsh"}, {"SHELL", "/bin/bash"}}, "/usr/bin/zsh"},
                      ComspecCase{"LowerCaseComspec", {{"comspec", "/usr/bin/zsh"}}, "/usr/bin/zsh"},
                      ComspecCase{"LoginShell", {{"SHELL", "/bin/bash"}}, "/bin/bash"},
                      ComspecCase{"EmptyComspec", {{"COMSPEC", ""}, {"SHELL", "/bin/bash"}}, "/bin/bash"},
                      ComspecCase{"Neither", {}, "/bin/sh"}, ComspecCase{"EmptyShell", {{"SHELL", ""}}, "/bin/sh"}),
    [](const ::testing::TestParamInfo<ComspecCase>& param) { return std::string(param.param.name); });

}  // namespace

// Examine names what a path is, in any case, and whether it may be written as the kernel
// answers: the test learns that by writing there itself, since root writes where the
// permission bits say no.
TEST_F(DosTest, ExamineSaysWhatAPathNamesAndWhetherTheKernelLetsItBeWritten) {
  Put("Inbound/packet.wln", "p");
  fs::create_directories(folder_ / "shut");
  fs::permissions(folder_ / "shut", fs::perms::owner_read | fs::perms::owner_exec);
  const bool shut_writable = std::ofstream(folder_ / "shut" / "probe").good();
  // The probe exists only if the write succeeded, as it does for root. Removing a file that is not
  // there is no error.
  fs::remove(folder_ / "shut" / "probe");
  // An empty host_path means that the path is not compared.
  struct Case {
    const char* name;
    std::string dos_path;
    pc::PathKind kind;
    bool writable;
    std::string host_path;
  };
  const Case cases[] = {
      {"a folder in another case", "INBOUND", pc::PathKind::kFolder, true, (folder_ / "Inbound").string()},
      {"a file", "inbound\\PACKET.WLN", pc::PathKind::kFile, true, (folder_ / "Inbound" / "packet.wln").string()},
      {"nothing there", "outbound", pc::PathKind::kMissing, false, (folder_ / "outbound").string()},
      {"below a file", "inbound\\packet.wln\\x", pc::PathKind::kMissing, false, ""},
      {"a folder without write bits", "shut", pc::PathKind::kFolder, shut_writable, (folder_ / "shut").string()},
      {"a device", "/dev/null", pc::PathKind::kOther, true, "/dev/null"},
  };
  for (const Case& c : cases) {
    pc::PathState state;
    // A path that names nothing is still a successful answer, with the kind kMissing and not
    // writable. Only a drive without a folder, tried after the loop, is an error.
    EXPECT_EQ(dos().Examine(c.dos_path, state), 0) << c.name;
    EXPECT_EQ(state.kind, c.kind) << c.name;
    EXPECT_EQ(state.writable, c.writable) << c.name;
    if (!c.host_path.empty()) {
      EXPECT_EQ(state.host_path, c.host_path) << c.name;
    }
  }
  pc::PathState state;
  EXPECT_EQ(dos().Examine("Q:\\NODE.DAT", state), re::kInvalidDrive);
  EXPECT_EQ(state.kind, pc::PathKind::kMissing);
  // Gives the owner full rights again before the fixture removes the folder.
  fs::permissions(folder_ / "shut", fs::perms::owner_all);
}

namespace {

class ServedFileTest : public DosTest {
 protected:
  // Served files are part of the settings a Pc is built from, so the Pc is replaced. Handles,
  // drive roots and directories set up earlier are gone afterwards, so call this before using
  // dos(). The old Pc is ended before the new one is built on the same fake host.
  void Serve(const std::string& path, const std::string& bytes) {
    pc::PcSettings settings = Settings(folder_);
    settings.served_files[path] = bytes;
    machine_.reset();
    machine_ = std::make_unique<pc::Pc>(fake_, std::move(settings));
  }
};

}  // namespace

TEST_F(ServedFileTest, AServedFileReadsAsItsBytesInPlaceOfTheFileOnDisk) {
  // The file on disk has other bytes and another length, so each read below shows which of the two
  // it came from.
  Put("wall.ini", "[wallnote]\r\n");
  Serve("wall.ini", "GAP\r\n.\r\n");
  EXPECT_EQ(ReadThroughDos("wall.ini"), "GAP\r\n.\r\n");
  // read twice, from the start each time, as start-up and the wall's settings read it
  EXPECT_EQ(ReadThroughDos("wall.ini"), "GAP\r\n.\r\n");
  int handle = -1;
  bool not_a_file = true;
  ASSERT_EQ(dos().OpenOrdinaryFile("wall.ini", handle, not_a_file), 0);
  std::int64_t size = 0;
  EXPECT_EQ(dos().FileSize(handle, size), 0);
  // Five bytes for GAP and its line end plus three for the dot and its own; the file on disk would
  // give 12.
  EXPECT_EQ(size, 8);
  // nothing written to it reaches the disk: it is open for reading only
  EXPECT_NE(dos().Write(handle, "x", 1), 0);
  ASSERT_EQ(dos().Close(handle), 0);
  // another spelling of the name is the file on disk, and so is the file opened to write
  EXPECT_EQ(ReadThroughDos("WALL.INI"), "[wallnote]\r\n");
  ASSERT_EQ(dos().Open("wall.ini", pc::OpenMode::kReadWrite, handle), 0);
  ASSERT_EQ(dos().Close(handle), 0);
  EXPECT_EQ(Get("wall.ini"), "[wallnote]\r\n");
}
