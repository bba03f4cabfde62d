#include "posts/post_file_rewrite.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "pc/dos.h"
#include "pc/runtime.h"
#include "posts/post_file_io.h"
#include "posts/post_file_lock.h"
#include "posts/post_origins.h"
#include "posts/post_record.h"
#include "posts/post_store.h"
#include "posts/received_posts.h"

namespace wall {

namespace {

namespace re = pc::runtime_error;

// The name in the same folder with the same base name and another extension.
std::string Beside(const std::string& file, std::string_view extension) {
  const std::size_t slash = file.find_last_of('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = file.find_last_of('.');
  if (dot == std::string::npos || dot < name_start) dot = file.size();
  return file.substr(0, dot) + std::string(extension);
}

// Closes and deletes a rewrite's file unless it was renamed, so that no half-written file
// stays behind, however the rewrite ends.
class TempFileGuard {
 public:
  TempFileGuard(pc::Dos& dos, int handle, std::string path) : dos_(dos), handle_(handle), path_(std::move(path)) {}
  ~TempFileGuard() {
    if (handle_ >= 0) dos_.Close(handle_);
    if (!kept_) dos_.Delete(path_);
  }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;
  // Closes the file; returns the close's error.
  int Close() {
    const int error = dos_.Close(handle_);
    handle_ = -1;
    return error;
  }
  void Keep() { kept_ = true; }

 private:
  pc::Dos& dos_;
  int handle_;
  std::string path_;
  bool kept_ = false;
};

// Copies a journal left beside the post file into the locked post file, in place, flushes
// it and deletes the journal. A copy cut short leaves the journal for the next one. False
// when there is no journal.
bool FinishJournal(pc::Pc& pc, int handle, const PostFilePaths& paths) {
  int journal = -1;
  if (pc.dos.Open(paths.journal, pc::OpenMode::kRead, journal) != 0) return false;
  const std::string what = "cannot copy wnote" + std::string(kPostJournalExtension) +
                           " into wnote.dat (the next run finishes it)";
  std::int64_t position = 0;
  int error = pc.dos.Seek(handle, 0, pc::SeekOrigin::kStart, position);
  std::int64_t copied_bytes = 0;
  {
    FileReader source(pc, journal, "wnote" + std::string(kPostJournalExtension));
    FileWriter target(pc.dos, handle);
    for (std::string_view piece = source.Next(); error == 0 && !piece.empty(); piece = source.Next()) {
      target.Write(piece);
      copied_bytes += static_cast<std::int64_t>(piece.size());
    }
    if (error == 0) error = target.Flush();
  }
  pc.dos.Close(journal);
  if (error == 0) error = pc.dos.Truncate(handle, copied_bytes);
  if (error == 0) error = pc.dos.Commit(handle);
  if (error == 0) error = pc.dos.Delete(paths.journal);
  if (error == 0) error = pc.dos.CommitFolder(paths.journal);
  if (error != 0) pc.runtime.RunError(error, what);
  return true;
}

// Writes the new file beside the post file from the locked post file and flushes it. When it
// can have the post file's owner and group, it is renamed over the post file in one step.
// When it cannot (copies on other lines run as other users, who would lose the wall), it is
// renamed to the journal and copied into the post file in place: a copy cut short by a crash
// is finished by the next run, so either way a crash leaves the old wall or the new one.
// Until the rename the old file stays as it was.
void RewritePostFile(pc::Pc& pc, int handle, const PostFileShape& shape, const PostFileChange& change,
                     const PostRecord* new_post, int record_lines, const BeforeWallChange& before_change) {
  const PostFilePaths paths = PathsOf(pc);
  // Only a writer holding the lock makes the file: one that is there was left by a crash.
  if (const int error = pc.dos.Delete(paths.temp); error != 0 && error != re::kFileNotFound) {
    pc.runtime.RunError(error, "cannot remove an old wnote.$$$ to rewrite wnote.dat");
  }
  int temp = -1;
  if (const int error = pc.dos.CreateNew(paths.temp, temp); error != 0) {
    pc.runtime.RunError(error, "cannot create wnote.$$$ to rewrite wnote.dat");
  }
  TempFileGuard guard(pc.dos, temp, paths.temp);
  bool owner_kept = false;
  if (pc.dos.CopyOwnerAndPermissions(paths.file, temp, owner_kept) != 0) owner_kept = false;
  {
    FileReader source(pc, handle, kPostFileName);
    FileWriter target(pc.dos, temp);
    PostHashes written(record_lines);
    WriteRewrite(change, shape, new_post, record_lines, [&] { return source.Next(); },
                 [&](std::string_view bytes) {
                   target.Write(bytes);
                   written.Feed(bytes);
                 });
    int error = target.Flush();
    if (error == 0) error = pc.dos.Commit(temp);
    const int close_error = guard.Close();
    if (error == 0) error = close_error;
    if (error == 0 && before_change) before_change(written.Finish());
    if (error == 0) error = pc.dos.Rename(paths.temp, owner_kept ? paths.file : paths.journal);
    if (error != 0) pc.runtime.RunError(error, "cannot rewrite wnote.dat (the old file is kept)");
  }
  guard.Keep();
  if (const int error = pc.dos.CommitFolder(paths.file); error != 0) {
    pc.runtime.RunError(error, "wnote.dat was rewritten, but its folder could not be flushed to disk");
  }
  if (!owner_kept) FinishJournal(pc, handle, paths);
}

// Cuts the file to `keep_bytes` and appends `bytes`; a failed write is cut off again, so no
// part of a record stays behind.
void AppendInPlace(pc::Pc& pc, int handle, std::size_t file_bytes, std::size_t keep_bytes, std::string_view bytes) {
  const auto keep = static_cast<std::int64_t>(keep_bytes);
  int error = keep_bytes < file_bytes ? pc.dos.Truncate(handle, keep) : 0;
  std::int64_t position = 0;
  if (error == 0) error = pc.dos.Seek(handle, 0, pc::SeekOrigin::kEnd, position);
  if (error == 0) error = pc.dos.Write(handle, bytes.data(), bytes.size());
  if (error == 0) error = pc.dos.Commit(handle);
  if (error != 0) {
    pc.dos.Truncate(handle, keep);
    pc.runtime.RunError(error, "cannot append a post to wnote.dat");
  }
}

// The hashes of the posts of the wall that an append in place makes: the text kept, then
// the addition, as a reader takes them.
std::vector<std::uint64_t> HashesAfterAppend(pc::Pc& pc, int handle, const PostFileChange& change, int record_lines) {
  PostHashes hashes(record_lines);
  FileReader source(pc, handle, kPostFileName);
  std::size_t left = change.keep_bytes;
  for (std::string_view piece = source.Next(); left > 0 && !piece.empty(); piece = source.Next()) {
    const std::string_view kept = piece.substr(0, std::min(left, piece.size()));
    hashes.Feed(kept);
    left -= kept.size();
  }
  hashes.Feed(change.addition);
  return hashes.Finish();
}

// True when the bytes of the post file from `at` on are the addition.
bool AdditionInFile(pc::Pc& pc, int handle, const ImportJournal& journal) {
  std::int64_t size = 0;
  if (pc.dos.FileSize(handle, size) != 0) return false;
  if (static_cast<std::size_t>(size) < journal.keep_bytes + journal.addition_bytes) return false;
  std::int64_t position = 0;
  if (pc.dos.Seek(handle, static_cast<std::int64_t>(journal.keep_bytes), pc::SeekOrigin::kStart, position) != 0) {
    return false;
  }
  std::string bytes(journal.addition_bytes, '\0');
  std::size_t got = 0;
  for (std::size_t at = 0; at < bytes.size(); at += got) {
    if (pc.dos.Read(handle, bytes.data() + at, bytes.size() - at, got) != 0 || got == 0) return false;
  }
  return AdditionHash(bytes) == journal.addition_hash;
}

// Finishes an import that a crash broke off, from the journal it left: the posts reached
// the post file, so their files are deleted; or they did not, or only in part, so the file
// is cut back to where they were to start and the files stay for the next import.
void FinishImport(pc::Pc& pc, int handle, const PostFilePaths& paths) {
  int journal_handle = -1;
  if (pc.dos.Open(paths.import, pc::OpenMode::kRead, journal_handle) != 0) return;
  std::string text;
  {
    FileReader journal_file(pc, journal_handle, "wnote" + std::string(kPostImportExtension));
    for (std::string_view piece = journal_file.Next(); !piece.empty(); piece = journal_file.Next()) text += piece;
  }
  pc.dos.Close(journal_handle);
  if (const std::optional<ImportJournal> journal = ParseImportJournal(text); journal.has_value()) {
    if (AdditionInFile(pc, handle, *journal)) {
      std::vector<ConsumedFile> files;
      for (const std::string& file : journal->files) files.push_back(ConsumedFile{file, file});
      DeleteConsumed(pc, files);
    } else {
      std::int64_t size = 0;
      int error = pc.dos.FileSize(handle, size);
      const auto keep = static_cast<std::int64_t>(journal->keep_bytes);
      if (error == 0 && size > keep && static_cast<std::size_t>(size) != journal->file_bytes_before) {
        error = pc.dos.Truncate(handle, keep);
        if (error == 0) error = pc.dos.Commit(handle);
      }
      if (error != 0) pc.runtime.RunError(error, "cannot cut off a post that a broken import left in wnote.dat");
    }
  }
  RemoveImportJournal(pc, paths);
}

}  // namespace

PostFilePaths PathsOf(pc::Pc& pc) {
  PostFilePaths paths;
  if (pc.dos.ResolveLinks(kPostFileName, paths.file) != 0) paths.file = kPostFileName;
  paths.temp = Beside(paths.file, kPostTempExtension);
  paths.journal = Beside(paths.file, kPostJournalExtension);
  paths.import = Beside(paths.file, kPostImportExtension);
  paths.received = Beside(paths.file, kReceivedPostsExtension);
  paths.origins = Beside(paths.file, kPostOriginsExtension);
  paths.origins_temp = Beside(paths.file, kPostOriginsTempExtension);
  return paths;
}

void DeleteConsumed(pc::Pc& pc, const std::vector<ConsumedFile>& files) {
  // A file of each folder that lost files, to flush the folder once when all are deleted.
  std::vector<std::string> folders;
  const auto folder_of = [](const std::string& file) { return file.substr(0, file.find_last_of('/') + 1); };
  for (const ConsumedFile& file : files) {
    const int error = pc.dos.DeleteHostFile(file.host_path);
    if (error == re::kFileNotFound || error == re::kPathNotFound) continue;
    if (error != 0) {
      pc.runtime.RunError(error, "the post of " + file.path + " is in wnote.dat, but the file cannot be deleted");
    }
    if (std::none_of(folders.begin(), folders.end(),
                     [&](const std::string& f) { return folder_of(f) == folder_of(file.host_path); })) {
      folders.push_back(file.host_path);
    }
  }
  for (const std::string& file : folders) {
    if (const int error = pc.dos.CommitFolder(file); error != 0) {
      pc.runtime.RunError(error, "the files of an import were deleted, but their folder could not be flushed to disk");
    }
  }
}

void WriteImportJournal(pc::Pc& pc, const PostFilePaths& paths, const ImportJournal& journal) {
  const std::string what = "cannot write wnote" + std::string(kPostImportExtension) + " to import posts";
  if (const int error = pc.dos.Delete(paths.import); error != 0 && error != re::kFileNotFound) {
    pc.runtime.RunError(error, what);
  }
  int handle = -1;
  if (const int error = pc.dos.CreateNew(paths.import, handle); error != 0) pc.runtime.RunError(error, what);
  const std::string text = FormatImportJournal(journal);
  int error = pc.dos.Write(handle, text.data(), text.size());
  if (error == 0) error = pc.dos.Commit(handle);
  const int close_error = pc.dos.Close(handle);
  if (error == 0) error = close_error;
  if (error == 0) error = pc.dos.CommitFolder(paths.import);
  if (error != 0) {
    pc.dos.Delete(paths.import);
    pc.runtime.RunError(error, what);
  }
}

void RemoveImportJournal(pc::Pc& pc, const PostFilePaths& paths) {
  int error = pc.dos.Delete(paths.import);
  if (error == re::kFileNotFound) return;
  if (error == 0) error = pc.dos.CommitFolder(paths.import);
  if (error != 0) pc.runtime.RunError(error, "cannot remove wnote" + std::string(kPostImportExtension));
}

LockedPostFile::LockedPostFile(pc::Pc& pc) : pc_(pc) {
  OpenLocked(pc_, true, handle_);
  paths = PathsOf(pc_);
  FinishJournal(pc_, handle_, paths);
  FinishImport(pc_, handle_, paths);
}

LockedPostFile::~LockedPostFile() { pc_.dos.Close(handle_); }

PostFileShape LockedPostFile::Scan(int record_lines) {
  PostRecord scratch;
  hashes_.clear();
  PostRecordReader scan(record_lines, &scratch, [&](PostRecord& done) {
    hashes_.push_back(PostRecordHash(done, record_lines));
    return &done;
  });
  FileReader file(pc_, handle_, kPostFileName);
  ReadRecords(file, scan);
  std::int64_t file_bytes = 0;
  if (const int error = pc_.dos.FileSize(handle_, file_bytes); error != 0) {
    pc_.runtime.RunError(error, "cannot read wnote.dat to change it");
  }
  return ShapeOf(scan, std::max(static_cast<std::size_t>(file_bytes), scan.TextBytes()));
}

void LockedPostFile::Make(const PostFileChange& change, const PostFileShape& shape, const PostRecord* new_post,
                          int record_lines, const BeforeWallChange& before_change) {
  switch (change.kind) {
    case PostFileChangeKind::kNone: break;
    case PostFileChangeKind::kAppendInPlace:
      if (before_change) before_change(HashesAfterAppend(pc_, handle_, change, record_lines));
      AppendInPlace(pc_, handle_, shape.file_bytes, change.keep_bytes, change.addition);
      break;
    case PostFileChangeKind::kRewrite:
      RewritePostFile(pc_, handle_, shape, change, new_post, record_lines, before_change);
      break;
  }
}

}  // namespace wall
