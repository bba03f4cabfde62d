#include "wall/post_store.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "host/ascii.h"
#include "pc/dos.h"
#include "pc/runtime.h"
#include "wall/post_file.h"

namespace wall {

namespace {

namespace re = pc::runtime_error;

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::uint8_t kLastControlByte = 0x1F;
using namespace host::ascii;
constexpr std::size_t kReadChunkBytes = 64 * 1024;
constexpr std::size_t kWriteChunkBytes = 64 * 1024;
constexpr int kAuthorLine = 0;
// A file that another copy keeps replacing between our open and our lock is given up on
// after this many tries rather than waited on for ever.
constexpr int kMaxLockAttempts = 1000;
constexpr std::uint64_t kFnvOffsetBasis = 14695981039346656037ULL;
constexpr std::uint64_t kFnvPrime = 1099511628211ULL;
// The import journal's first and last lines: a journal without its last line was cut short.
constexpr std::string_view kImportJournalTag = "Wallnote import";
constexpr std::string_view kImportJournalEnd = "end";
constexpr std::size_t kMaxNumberDigits = 20;  // of the largest 64-bit number

bool IsLineEndOrTextEnd(std::uint8_t byte) {
  return byte == pc::kCarriageReturn || byte == pc::kLineFeed || byte == pc::kEndOfText;
}

// Reads an open file from its start, piece by piece. A file longer than kMaxPostFileBytes
// ends the program.
class FileReader {
 public:
  FileReader(pc::Pc& pc, int handle, std::string_view name) : pc_(pc), handle_(handle), name_(name) {
    std::int64_t position = 0;
    if (const int error = pc_.dos.Seek(handle_, 0, pc::SeekOrigin::kStart, position); error != 0) Fail(error);
  }
  // The next piece; empty at the end.
  std::string_view Next() {
    std::size_t got = 0;
    if (const int error = pc_.dos.Read(handle_, buffer_.data(), buffer_.size(), got); error != 0) Fail(error);
    total_bytes_ += got;
    if (total_bytes_ > kMaxPostFileBytes) {
      pc_.runtime.RunError(re::kDiskReadError, name_ + " is longer than " +
                                                   std::to_string(kMaxPostFileBytes / (1024 * 1024)) +
                                                   " MB, too long for a wall of posts");
    }
    return std::string_view(buffer_.data(), got);
  }

 private:
  [[noreturn]] void Fail(int error) { pc_.runtime.RunError(error, "cannot read " + name_); }

  pc::Pc& pc_;
  int handle_;
  std::string name_;
  std::string buffer_ = std::string(kReadChunkBytes, '\0');
  std::size_t total_bytes_ = 0;
};

// Feeds a reader from the file up to the end of its text or of the file.
void ReadRecords(FileReader& file, PostRecordReader& reader) {
  for (std::string_view piece = file.Next(); !piece.empty() && reader.Feed(piece); piece = file.Next()) {
  }
  reader.Finish();
}

// Collects bytes for an open file and writes them in large pieces; the first error is kept.
class FileWriter {
 public:
  FileWriter(pc::Dos& dos, int handle) : dos_(dos), handle_(handle) {}
  void Write(std::string_view bytes) {
    buffer_ += bytes;
    if (buffer_.size() >= kWriteChunkBytes) Flush();
  }
  // Writes what is collected; returns the first error of all writes (0 for none).
  int Flush() {
    if (error_ == 0 && !buffer_.empty()) error_ = dos_.Write(handle_, buffer_.data(), buffer_.size());
    buffer_.clear();
    return error_;
  }

 private:
  pc::Dos& dos_;
  int handle_;
  std::string buffer_;
  int error_ = 0;
};

// Writes records as DOS text lines.
class RecordWriter {
 public:
  explicit RecordWriter(const std::function<void(std::string_view)>& write) : write_(write) {}
  void WriteLine(std::string_view text) {
    // The file's first byte cannot be an LF character: it would end an empty first line.
    if (at_file_start_ && !text.empty() && static_cast<std::uint8_t>(text.front()) == pc::kLineFeed) {
      text.remove_prefix(1);
    }
    at_file_start_ = false;
    write_(text);
    write_(kLineEnd);
  }
  void WriteRecord(const PostRecord& record, int record_lines) {
    const ShortString* fields[] = {&record.Author, &record.Line1, &record.Line2, &record.Origin};
    for (int line = 0; line < record_lines; ++line) WriteLine(fields[line]->view());
  }

 private:
  const std::function<void(std::string_view)>& write_;
  bool at_file_start_ = true;
};

// Opens the post file and locks it; retries while the file locked is no longer the one the
// name stands for (another copy renamed a rewrite over it meanwhile). False when it cannot
// be opened for reading; failures to open for a change or to lock end the program.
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

// Where the post file really is, and the files a rewrite makes beside it.
struct PostFilePaths {
  std::string file;     // wnote.dat, or the file a symbolic link of that name names
  std::string temp;     // the new file while it is written
  std::string journal;  // a new file that is being copied into the post file
  std::string import;   // names the files of an import while their posts are appended
};

// The name in the same folder with the same base name and another extension.
std::string Beside(const std::string& file, std::string_view extension) {
  const std::size_t slash = file.find_last_of('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = file.find_last_of('.');
  if (dot == std::string::npos || dot < name_start) dot = file.size();
  return file.substr(0, dot) + std::string(extension);
}

// The paths for the post file that is open: a wall that nodes share through a link to one
// file is rewritten where that file is, so the link stays.
PostFilePaths PathsOf(pc::Pc& pc) {
  PostFilePaths paths;
  if (pc.dos.ResolveLinks(kPostFileName, paths.file) != 0) paths.file = kPostFileName;
  paths.temp = Beside(paths.file, kPostTempExtension);
  paths.journal = Beside(paths.file, kPostJournalExtension);
  paths.import = Beside(paths.file, kPostImportExtension);
  return paths;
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
                     const PostRecord* new_post, int record_lines) {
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
    WriteRewrite(change, shape, new_post, record_lines, [&] { return source.Next(); },
                 [&](std::string_view bytes) { target.Write(bytes); });
    int error = target.Flush();
    if (error == 0) error = pc.dos.Commit(temp);
    const int close_error = guard.Close();
    if (error == 0) error = close_error;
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

// Deletes the files that an import took its posts from; one that is gone already (a copy
// that finished the same import after a crash) is no failure.
void DeleteConsumed(pc::Pc& pc, const std::vector<ConsumedFile>& files) {
  // A file of each folder that lost files, to flush the folder once when all are deleted.
  std::vector<std::string> folders;
  const auto folder_of = [](const std::string& file) { return file.substr(0, file.find_last_of('/') + 1); };
  for (const ConsumedFile& file : files) {
    const int error = pc.dos.Delete(file.path);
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

// Writes the import journal beside the post file and flushes it, name and all, to disk,
// before the post file is changed.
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

// The post file opened for a change (created when missing) and locked exclusively, with
// what a crash left unfinished finished first. Closing lets go of the lock; a copy waiting
// on an old file that a rewrite replaced then finds the new one.
class LockedPostFile {
 public:
  explicit LockedPostFile(pc::Pc& pc) : pc_(pc) {
    OpenLocked(pc_, true, handle_);
    paths = PathsOf(pc_);
    FinishJournal(pc_, handle_, paths);
    FinishImport(pc_, handle_, paths);
  }
  ~LockedPostFile() { pc_.dos.Close(handle_); }
  LockedPostFile(const LockedPostFile&) = delete;
  LockedPostFile& operator=(const LockedPostFile&) = delete;

  // The file's shape as it stands now.
  PostFileShape Scan(int record_lines) {
    PostRecord scratch;
    PostRecordReader scan(record_lines, &scratch, [](PostRecord& done) { return &done; });
    FileReader file(pc_, handle_, kPostFileName);
    ReadRecords(file, scan);
    std::int64_t file_bytes = 0;
    if (const int error = pc_.dos.FileSize(handle_, file_bytes); error != 0) {
      pc_.runtime.RunError(error, "cannot read wnote.dat to change it");
    }
    return ShapeOf(scan, std::max(static_cast<std::size_t>(file_bytes), scan.TextBytes()));
  }

  void Make(const PostFileChange& change, const PostFileShape& shape, const PostRecord* new_post, int record_lines) {
    switch (change.kind) {
      case PostFileChangeKind::kNone: break;
      case PostFileChangeKind::kAppendInPlace:
        AppendInPlace(pc_, handle_, shape.file_bytes, change.keep_bytes, change.addition);
        break;
      case PostFileChangeKind::kRewrite: RewritePostFile(pc_, handle_, shape, change, new_post, record_lines); break;
    }
  }

  int Handle() const { return handle_; }

  PostFilePaths paths;

 private:
  pc::Pc& pc_;
  int handle_ = -1;
};

}  // namespace

int RecordLines(bool inter_bbs_mode) { return inter_bbs_mode ? kInterBbsRecordLines : kNormalRecordLines; }

// ---------------------------------------------------------------- reading records

PostRecordReader::PostRecordReader(int record_lines, PostRecord* into, RecordDone done)
    : record_lines_(record_lines), record_(into), done_(std::move(done)) {}

void PostRecordReader::SelectField() {
  ShortString* fields[] = {&record_->Author, &record_->Line1, &record_->Line2, &record_->Origin};
  field_ = fields[line_in_record_];
  field_capacity_ = line_in_record_ == kAuthorLine ? kAuthorCapacity : kLineCapacity;
}

void PostRecordReader::StartRecord(std::size_t at_bytes) {
  if (in_record_) return;
  in_record_ = true;
  next_record_start_bytes_ = at_bytes;
  for (ShortString* field : {&record_->Author, &record_->Line1, &record_->Line2, &record_->Origin}) field->Clear();
  line_in_record_ = 0;
  SelectField();
}

void PostRecordReader::EndLine() {
  ++lines_;
  if (++line_in_record_ < record_lines_) {
    SelectField();
    return;
  }
  in_record_ = false;
  ++records_;
  record_start_bytes_ = next_record_start_bytes_;
  record_ = done_(*record_);
}

bool PostRecordReader::Feed(std::string_view bytes) {
  if (text_ended_) return false;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const auto byte = static_cast<std::uint8_t>(bytes[at]);
    if (!IsLineEndOrTextEnd(byte)) {
      // A run of plain characters, taken at once.
      std::size_t end = at + 1;
      while (end < bytes.size() && !IsLineEndOrTextEnd(static_cast<std::uint8_t>(bytes[end]))) ++end;
      line_ends_.Take(byte);
      StartRecord(text_bytes_ + at);
      const std::size_t room = field_capacity_ - std::min(field_capacity_, field_->size());
      field_->Append(bytes.substr(at, std::min(room, end - at)));
      at = end - 1;
      continue;
    }
    switch (line_ends_.Take(byte)) {
      case pc::TextByte::kCharacter:
        StartRecord(text_bytes_ + at);
        if (field_->size() < field_capacity_) field_->PushByte(byte);
        break;
      case pc::TextByte::kLineEnd:
        StartRecord(text_bytes_ + at);
        EndLine();
        break;
      case pc::TextByte::kPartOfLineEnd:
        break;
      case pc::TextByte::kTextEnd:
        text_ended_ = true;
        text_bytes_ += at;
        return false;
    }
  }
  text_bytes_ += bytes.size();
  return true;
}

void PostRecordReader::Finish() {
  if (!in_record_) return;
  in_record_ = false;
  ++records_;
  record_start_bytes_ = next_record_start_bytes_;
  record_ = done_(*record_);
}

std::vector<PostRecord> ParsePostRecords(std::string_view bytes, int record_lines) {
  std::vector<PostRecord> records;
  PostRecord record;
  PostRecordReader reader(record_lines, &record, [&](PostRecord& done) {
    records.push_back(done);
    return &done;
  });
  reader.Feed(bytes);
  reader.Finish();
  return records;
}

// ---------------------------------------------------------------- planning a change

std::string PrintableField(std::string_view field) {
  std::string kept;
  kept.reserve(field.size());
  for (char c : field) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte > kLastControlByte && byte != kDelete) kept.push_back(c);
  }
  return kept;
}

std::string FormatNewRecord(const PostRecord& record, int record_lines) {
  std::string text;
  const ShortString* fields[] = {&record.Author, &record.Line1, &record.Line2, &record.Origin};
  for (int line = 0; line < record_lines; ++line) {
    text += PrintableField(fields[line]->view());
    text += kLineEnd;
  }
  return text;
}

PostFileShape ShapeOf(const PostRecordReader& reader, std::size_t file_bytes) {
  PostFileShape shape;
  shape.file_bytes = file_bytes;
  shape.text_bytes = reader.TextBytes();
  shape.lines = reader.Lines();
  shape.records = reader.Records();
  shape.ends_in_line = reader.EndsInLine();
  return shape;
}

PostFileChange PlanPostFileChange(const PostFileShape& shape, const PostRecord* new_post, int record_lines,
                                  int trim_above) {
  const std::size_t records_after = shape.records + (new_post != nullptr ? 1 : 0);
  PostFileChange change;
  if (static_cast<long long>(records_after) > static_cast<long long>(trim_above)) {
    change.kind = PostFileChangeKind::kRewrite;
    change.drop_records = 1;
    return change;
  }
  if (new_post == nullptr) return change;
  return PlanAppendPosts(shape, std::span<const PostRecord>(new_post, 1), record_lines);
}

PostFileChange PlanAppendPosts(const PostFileShape& shape, std::span<const PostRecord> new_posts, int record_lines) {
  PostFileChange change;
  if (new_posts.empty()) return change;
  // The first new record starts on a line and a record of its own.
  const auto per_record = static_cast<std::size_t>(record_lines);
  if (shape.ends_in_line) change.addition += kLineEnd;
  for (std::size_t n = shape.lines % per_record; n != 0 && n < per_record; ++n) change.addition += kLineEnd;
  for (const PostRecord& post : new_posts) change.addition += FormatNewRecord(post, record_lines);

  const bool mark_near_end = shape.file_bytes <= shape.text_bytes + kEndMarkCutBytes;
  change.kind = mark_near_end ? PostFileChangeKind::kAppendInPlace : PostFileChangeKind::kRewrite;
  change.keep_bytes = shape.text_bytes;
  return change;
}

PostFileChange PlanTrimTo(const PostFileShape& shape, int keep_records) {
  PostFileChange change;
  const std::size_t keep = keep_records > 0 ? static_cast<std::size_t>(keep_records) : 0;
  if (shape.records <= keep) return change;
  change.kind = PostFileChangeKind::kRewrite;
  change.drop_records = shape.records - keep;
  return change;
}

// ---------------------------------------------------------------- the import journal

std::uint64_t AdditionHash(std::string_view bytes) {
  std::uint64_t hash = kFnvOffsetBasis;
  for (const char c : bytes) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= kFnvPrime;
  }
  return hash;
}

std::string FormatImportJournal(const ImportJournal& journal) {
  std::string text(kImportJournalTag);
  text += kLineEnd;
  for (const std::uint64_t number : {std::uint64_t{journal.keep_bytes}, std::uint64_t{journal.addition_bytes},
                                     journal.addition_hash, std::uint64_t{journal.file_bytes_before}}) {
    text += std::to_string(number);
    text += kLineEnd;
  }
  for (const std::string& file : journal.files) {
    text += file;
    text += kLineEnd;
  }
  text += kImportJournalEnd;
  text += kLineEnd;
  return text;
}

std::optional<ImportJournal> ParseImportJournal(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find(kLineEnd);
    if (end == std::string_view::npos) return std::nullopt;  // cut short
    lines.push_back(bytes.substr(0, end));
    bytes.remove_prefix(end + kLineEnd.size());
  }
  constexpr std::size_t kNumbers = 4;
  if (lines.size() < kNumbers + 2 || lines.front() != kImportJournalTag || lines.back() != kImportJournalEnd) {
    return std::nullopt;
  }
  std::uint64_t numbers[kNumbers] = {};
  for (std::size_t n = 0; n < kNumbers; ++n) {
    const std::string_view text = lines[n + 1];
    if (text.empty() || text.size() > kMaxNumberDigits) return std::nullopt;
    for (const char c : text) {
      if (c < '0' || c > '9') return std::nullopt;
      const auto digit = static_cast<std::uint64_t>(c - '0');
      if (numbers[n] > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
      numbers[n] = numbers[n] * 10 + digit;
    }
  }
  ImportJournal journal;
  journal.keep_bytes = static_cast<std::size_t>(numbers[0]);
  journal.addition_bytes = static_cast<std::size_t>(numbers[1]);
  journal.addition_hash = numbers[2];
  journal.file_bytes_before = static_cast<std::size_t>(numbers[3]);
  if (journal.keep_bytes > kMaxPostFileBytes || journal.addition_bytes > kMaxPostFileBytes) return std::nullopt;
  for (std::size_t n = kNumbers + 1; n + 1 < lines.size(); ++n) journal.files.emplace_back(lines[n]);
  return journal;
}

namespace {

// Copies the file's bytes but those of the ranges. A kept record that starts with an LF taken
// as a character (it followed a CR LF) loses that LF where it no longer follows one, since a
// reader would take it for a line end there and shift every later record.
void WriteWithout(const std::vector<std::pair<std::size_t, std::size_t>>& ranges,
                  const std::function<std::string_view()>& read, const std::function<void(std::string_view)>& write) {
  std::size_t at = 0;
  std::size_t range = 0;
  bool check_next_byte = false;  // the next byte kept starts a record that moved
  char last[2] = {0, 0};        // the last two bytes written
  std::size_t written = 0;
  const auto put = [&](std::string_view bytes) {
    if (bytes.empty()) return;
    if (check_next_byte) {
      check_next_byte = false;
      const bool after_crlf = written >= 2 && last[0] == '\r' && last[1] == '\n';
      if (static_cast<std::uint8_t>(bytes.front()) == pc::kLineFeed && !after_crlf) bytes.remove_prefix(1);
      if (bytes.empty()) return;
    }
    write(bytes);
    if (bytes.size() >= 2) {
      last[0] = bytes[bytes.size() - 2];
      last[1] = bytes.back();
    } else {
      last[0] = last[1];
      last[1] = bytes.back();
    }
    written += bytes.size();
  };
  for (std::string_view piece = read(); !piece.empty(); piece = read()) {
    std::size_t offset = 0;
    while (offset < piece.size()) {
      const std::size_t position = at + offset;
      if (range < ranges.size() && position >= ranges[range].first) {
        // inside a range left out: skip to its end
        const std::size_t end = std::min(ranges[range].second, at + piece.size());
        offset = end - at;
        if (end == ranges[range].second) {
          ++range;
          check_next_byte = true;
        }
        continue;
      }
      const std::size_t stop = range < ranges.size() ? std::min(ranges[range].first, at + piece.size()) : at + piece.size();
      put(piece.substr(offset, stop - position));
      offset = stop - at;
    }
    at += piece.size();
  }
}

}  // namespace

void WriteRewrite(const PostFileChange& change, const PostFileShape& shape, const PostRecord* new_post,
                  int record_lines, const std::function<std::string_view()>& read,
                  const std::function<void(std::string_view)>& write) {
  if (!change.remove_ranges.empty()) {
    WriteWithout(change.remove_ranges, read, write);
    return;
  }
  if (change.drop_records == 0) {
    // Every byte as it was, the new record at the end of the text.
    std::size_t at = 0;
    bool inserted = false;
    for (std::string_view piece = read(); !piece.empty(); piece = read()) {
      if (!inserted && at + piece.size() >= shape.text_bytes) {
        const std::size_t split = shape.text_bytes - at;
        write(piece.substr(0, split));
        write(change.addition);
        write(piece.substr(split));
        inserted = true;
      } else {
        write(piece);
      }
      at += piece.size();
    }
    if (!inserted) write(change.addition);
    return;
  }

  // Every record but the oldest ones, the new post taking its turn last.
  RecordWriter out(write);
  std::size_t index = 0;
  PostRecord record;
  PostRecordReader reader(record_lines, &record, [&](PostRecord& done) {
    if (index++ >= change.drop_records) out.WriteRecord(done, record_lines);
    return &done;
  });
  for (std::string_view piece = read(); !piece.empty() && reader.Feed(piece); piece = read()) {
  }
  reader.Finish();
  if (new_post != nullptr && index++ >= change.drop_records) write(FormatNewRecord(*new_post, record_lines));
}

// ---------------------------------------------------------------- the file on disk

bool ReadNewestPosts(pc::Pc& pc, int record_lines, std::span<PostRecord> table, std::size_t& count) {
  int handle = -1;
  if (!OpenLocked(pc, false, handle)) return false;
  // A journal that a crash left is the newest whole wall; the post file may be half copied.
  int journal = -1;
  const bool from_journal = pc.dos.Open(PathsOf(pc).journal, pc::OpenMode::kRead, journal) == 0;
  // The table is a ring while the file is read: record n goes to entry n % size.
  std::size_t read = 0;
  PostRecordReader reader(record_lines, &table[0], [&](PostRecord&) { return &table[++read % table.size()]; });
  {
    FileReader file(pc, from_journal ? journal : handle, kPostFileName);
    ReadRecords(file, reader);
  }
  if (from_journal) pc.dos.Close(journal);
  pc.dos.Close(handle);
  if (read > table.size()) std::rotate(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(read % table.size()), table.end());
  count = std::min(read, table.size());
  return true;
}

void ChangePostFile(pc::Pc& pc, const PostRecord* new_post, int record_lines, int trim_above) {
  LockedPostFile file(pc);
  const PostFileShape shape = file.Scan(record_lines);
  file.Make(PlanPostFileChange(shape, new_post, record_lines, trim_above), shape, new_post, record_lines);
}

void AppendPostsConsuming(
    pc::Pc& pc, int record_lines,
    const std::function<void(std::vector<PostRecord>& posts, std::vector<ConsumedFile>& files)>& take) {
  LockedPostFile file(pc);
  std::vector<PostRecord> posts;
  std::vector<ConsumedFile> files;
  take(posts, files);
  if (posts.empty()) return;
  const PostFileShape shape = file.Scan(record_lines);
  const PostFileChange change = PlanAppendPosts(shape, posts, record_lines);
  ImportJournal journal;
  journal.keep_bytes = change.keep_bytes;
  journal.addition_bytes = change.addition.size();
  journal.addition_hash = AdditionHash(change.addition);
  journal.file_bytes_before = shape.file_bytes;
  for (const ConsumedFile& consumed : files) journal.files.push_back(consumed.host_path);
  WriteImportJournal(pc, file.paths, journal);
  file.Make(change, shape, nullptr, record_lines);
  DeleteConsumed(pc, files);
  RemoveImportJournal(pc, file.paths);
}

void TrimPostFileTo(pc::Pc& pc, int record_lines, int keep_records) {
  LockedPostFile file(pc);
  const PostFileShape shape = file.Scan(record_lines);
  file.Make(PlanTrimTo(shape, keep_records), shape, nullptr, record_lines);
}

bool ForEachPost(pc::Pc& pc, int record_lines, const std::function<void(std::size_t number, const PostRecord&)>& each) {
  int handle = -1;
  if (!OpenLocked(pc, false, handle)) return false;
  // A journal that a crash left is the newest whole wall; the post file may be half copied.
  int journal = -1;
  const bool from_journal = pc.dos.Open(PathsOf(pc).journal, pc::OpenMode::kRead, journal) == 0;
  std::size_t number = 0;
  PostRecord record;
  PostRecordReader reader(record_lines, &record, [&](PostRecord& done) {
    each(++number, done);
    return &done;
  });
  {
    FileReader file(pc, from_journal ? journal : handle, kPostFileName);
    ReadRecords(file, reader);
  }
  if (from_journal) pc.dos.Close(journal);
  pc.dos.Close(handle);
  return true;
}

bool RemovePostRecords(pc::Pc& pc, int record_lines, const std::vector<std::size_t>& numbers,
                       const std::function<void(std::size_t number, const PostRecord&)>& each,
                       const std::function<bool(std::size_t records)>& go_ahead) {
  LockedPostFile file(pc);
  std::vector<std::size_t> wanted = numbers;
  std::sort(wanted.begin(), wanted.end());
  // Each record's start; a record ends where the next one starts, the last at the end of the text.
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  std::size_t number = 0;
  bool last_wanted = false;
  PostRecord scratch;
  PostRecordReader scan(record_lines, &scratch, [&](PostRecord& done) {
    const std::size_t start = scan.RecordStartBytes();
    if (last_wanted) ranges.back().second = start;
    ++number;
    each(number, done);
    last_wanted = std::binary_search(wanted.begin(), wanted.end(), number);
    if (last_wanted) ranges.emplace_back(start, start);
    return &done;
  });
  {
    FileReader source(pc, file.Handle(), kPostFileName);
    ReadRecords(source, scan);
  }
  if (last_wanted) ranges.back().second = scan.TextBytes();
  if (!go_ahead(number)) return false;
  const PostFileShape shape = file.Scan(record_lines);
  PostFileChange change;
  change.kind = ranges.empty() ? PostFileChangeKind::kNone : PostFileChangeKind::kRewrite;
  change.remove_ranges = std::move(ranges);
  file.Make(change, shape, nullptr, record_lines);
  return true;
}

}  // namespace wall
