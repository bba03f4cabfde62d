// The only code that writes the post file: a change made in place or by a rewrite beside it,
// renamed over it or copied in through the journal wnote.new, and an import's journal
// wnote.imp; and, before every change, what a crash left of either is finished.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "posts/post_change_plan.h"
#include "posts/post_import_journal.h"
#include "posts/post_records.h"

namespace wall {

// Where the post file really is, and the files a rewrite makes beside it.
struct PostFilePaths {
  std::string file;     // wnote.dat, or the file a symbolic link of that name names
  std::string temp;     // the new file while it is written
  std::string journal;  // a new file that is being copied into the post file
  std::string import;   // names the files of an import while their posts are appended
  std::string received;  // the record of the posts that imports took (posts/received_posts.h)
  std::string origins;   // the record of where each post came from (posts/post_origins.h)
  std::string origins_temp;  // that record while it is written anew
};

// Called with the hashes (PostRecordHash) of the posts of the wall a change is about to
// make, once that wall is written and flushed and before it takes the old one's place.
using BeforeWallChange = std::function<void(std::span<const std::uint64_t> hashes_after)>;

// The paths for the post file that is open: a wall that nodes share through a link to one
// file is rewritten where that file is, so the link stays.
PostFilePaths PathsOf(pc::Pc& pc);

// Deletes the files that an import took its posts from; one that is gone already (a copy
// that finished the same import after a crash) is no failure.
void DeleteConsumed(pc::Pc& pc, const std::vector<ConsumedFile>& files);

// Writes the import journal beside the post file and flushes it, name and all, to disk,
// before the post file is changed.
void WriteImportJournal(pc::Pc& pc, const PostFilePaths& paths, const ImportJournal& journal);
void RemoveImportJournal(pc::Pc& pc, const PostFilePaths& paths);

// The post file opened for a change (created when missing) and locked exclusively, with
// what a crash left unfinished finished first. Closing lets go of the lock; a copy waiting
// on an old file that a rewrite replaced then finds the new one.
class LockedPostFile {
 public:
  explicit LockedPostFile(pc::Pc& pc);
  ~LockedPostFile();
  LockedPostFile(const LockedPostFile&) = delete;
  LockedPostFile& operator=(const LockedPostFile&) = delete;

  // The file's shape as it stands now; Hashes() then gives its posts' hashes.
  PostFileShape Scan(int record_lines);
  const std::vector<std::uint64_t>& Hashes() const { return hashes_; }
  // Makes the planned change; `before_change`, when given, runs before the wall changes.
  void Make(const PostFileChange& change, const PostFileShape& shape, const PostRecord* new_post, int record_lines,
            const BeforeWallChange& before_change = nullptr);

  int Handle() const { return handle_; }

  PostFilePaths paths;

 private:
  pc::Pc& pc_;
  int handle_ = -1;
  std::vector<std::uint64_t> hashes_;
};

}  // namespace wall
