#include "posts/post_file_lock.h"

#include "pc/dos.h"
#include "pc/runtime.h"
#include "posts/post_record.h"

namespace wall {

namespace {

namespace re = pc::runtime_error;

// A file that another copy keeps replacing between our open and our lock is given up on
// after this many tries rather than waited on for ever.
constexpr int kMaxLockAttempts = 1000;

}  // namespace

bool OpenLocked(pc::Pc& pc, bool for_change, int& handle) {
  for (int attempt = 0; attempt < kMaxLockAttempts; ++attempt) {
    const int open_error = for_change ? pc.dos.OpenOrCreate(kPostFileName, handle)
                                      : pc.dos.Open(kPostFileName, pc::OpenMode::kRead, handle);
    if (open_error != 0) {
      if (!for_change) return false;
      pc.runtime.RunError(open_error, "cannot open or create wnote.dat to add a post");
    }
    const int lock_error = for_change ? pc.dos.LockExclusive(handle) : pc.dos.LockShared(handle);
    if (lock_error != 0) {
      pc.dos.Close(handle);
      pc.runtime.RunError(lock_error, lock_error == re::kAccessDenied
                                          ? "wnote.dat stayed locked by another program for " +
                                                std::to_string(pc::kLockWaitLimitMs / 1000) + " seconds"
                                          : std::string("cannot lock wnote.dat"));
    }
    if (pc.dos.SameFile(handle, kPostFileName)) return true;
    pc.dos.Close(handle);
  }
  pc.runtime.RunError(re::kAccessDenied, "wnote.dat kept being replaced while it was being locked");
}

}  // namespace wall
