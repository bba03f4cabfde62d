#include "wall/post_store.h"

#include <algorithm>
#include <cstdint>

#include "pc/dos.h"
#include "pc/runtime.h"
#include "wall/post_file.h"

namespace wall {

namespace {

constexpr char kCarriageReturn = '\x0D';
constexpr char kLineFeed = '\x0A';
constexpr char kEndOfFile = '\x1A';  // Ctrl-Z
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::uint8_t kLastControlByte = 0x1F;
constexpr std::uint8_t kDelete = 0x7F;
constexpr std::size_t kReadChunkBytes = 64 * 1024;
// A file that another copy keeps replacing between our open and our lock is given up on
// after this many tries rather than waited on for ever.
constexpr int kMaxLockAttempts = 1000;

bool IsLineEnd(char c) { return c == kCarriageReturn || c == kLineFeed; }

// Reads from the handle's start to its end.
int ReadWhole(pc::Dos& dos, int handle, std::string& bytes) {
  bytes.clear();
  std::int64_t position = 0;
  if (const int error = dos.Seek(handle, 0, pc::SeekOrigin::kStart, position); error != 0) return error;
  std::string chunk(kReadChunkBytes, '\0');
  while (true) {
    std::size_t got = 0;
    if (const int error = dos.Read(handle, chunk.data(), chunk.size(), got); error != 0) return error;
    if (got == 0) return 0;
    bytes.append(chunk, 0, got);
  }
}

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
      pc.runtime.RunError(lock_error, "cannot lock wnote.dat");
    }
    if (pc.dos.SameFile(handle, kPostFileName)) return true;
    pc.dos.Close(handle);
  }
  pc.runtime.RunError(pc::runtime_error::kAccessDenied, "wnote.dat kept being replaced while it was being locked");
}

// Writes the whole new file beside the post file, flushes it and renames it over the post
// file. Until the rename the old file stays as it was.
void ReplacePostFile(pc::Pc& pc, std::string_view bytes) {
  int temp = -1;
  int error = pc.dos.Create(kPostTempFileName, temp);
  if (error != 0) pc.runtime.RunError(error, "cannot create wnote.$$$ to rewrite wnote.dat");
  // Copies of the door on other lines may run as other users: keep the file's permissions.
  (void)pc.dos.CopyPermissions(kPostFileName, temp);
  error = pc.dos.Write(temp, bytes.data(), bytes.size());
  if (error == 0) error = pc.dos.Commit(temp);
  const int close_error = pc.dos.Close(temp);
  if (error == 0) error = close_error;
  if (error == 0) error = pc.dos.Rename(kPostTempFileName, kPostFileName);
  if (error != 0) {
    pc.dos.Delete(kPostTempFileName);
    pc.runtime.RunError(error, "cannot rewrite wnote.dat (the old file is kept)");
  }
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

}  // namespace

int RecordLines(bool inter_bbs_mode) { return inter_bbs_mode ? kInterBbsRecordLines : kNormalRecordLines; }

std::size_t TextEnd(std::string_view bytes) {
  const std::size_t mark = bytes.find(kEndOfFile);
  return mark == std::string_view::npos ? bytes.size() : mark;
}

std::vector<std::string_view> TextLines(std::string_view bytes) {
  const std::string_view text = bytes.substr(0, TextEnd(bytes));
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = at;
    while (at < text.size() && !IsLineEnd(text[at])) ++at;
    lines.push_back(text.substr(start, at - start));
    if (at < text.size()) {
      const bool pair = text[at] == kCarriageReturn && at + 1 < text.size() && text[at + 1] == kLineFeed;
      at += pair ? 2 : 1;
    }
  }
  return lines;
}

std::vector<PostRecord> ParsePostRecords(std::string_view bytes, int record_lines) {
  const std::vector<std::string_view> lines = TextLines(bytes);
  const auto per_record = static_cast<std::size_t>(record_lines);
  const auto line = [&](std::size_t n) { return n < lines.size() ? lines[n] : std::string_view(); };
  std::vector<PostRecord> records;
  for (std::size_t first = 0; first < lines.size(); first += per_record) {
    PostRecord& record = records.emplace_back();
    record.Author.Assign(line(first), kAuthorCapacity);
    record.Line1.Assign(line(first + 1), kLineCapacity);
    record.Line2.Assign(line(first + 2), kLineCapacity);
    if (record_lines == kInterBbsRecordLines) record.Origin.Assign(line(first + 3), kLineCapacity);
  }
  return records;
}

std::string PrintableField(std::string_view field) {
  std::string kept;
  kept.reserve(field.size());
  for (char c : field) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte > kLastControlByte && byte != kDelete) kept.push_back(c);
  }
  return kept;
}

std::string FormatRecord(const PostRecord& record, int record_lines) {
  std::string text;
  for (const ShortString* field : {&record.Author, &record.Line1, &record.Line2, &record.Origin}) {
    if (field == &record.Origin && record_lines != kInterBbsRecordLines) break;
    text += PrintableField(field->view());
    text += kLineEnd;
  }
  return text;
}

PostFileChange PlanPostFileChange(std::string_view file_bytes, const PostRecord* new_post, int record_lines,
                                  int trim_above) {
  const std::size_t text_end = TextEnd(file_bytes);
  const std::string_view text = file_bytes.substr(0, text_end);
  const std::size_t lines = TextLines(text).size();
  const auto per_record = static_cast<std::size_t>(record_lines);
  const std::size_t records_now = (lines + per_record - 1) / per_record;
  const std::size_t records_after = records_now + (new_post != nullptr ? 1 : 0);

  PostFileChange change;
  if (static_cast<long long>(records_after) > static_cast<long long>(trim_above)) {
    // Drop the oldest record and write the rest anew, at their capacities, nothing after.
    std::vector<PostRecord> records = ParsePostRecords(text, record_lines);
    if (new_post != nullptr) records.push_back(*new_post);
    change.replace_whole = true;
    for (std::size_t n = 1; n < records.size(); ++n) change.bytes += FormatRecord(records[n], record_lines);
    return change;
  }
  if (new_post == nullptr) {
    change.keep_bytes = file_bytes.size();
    return change;
  }

  // The new record starts on a line and a record of its own.
  std::string addition;
  if (!text.empty() && !IsLineEnd(text.back())) addition += kLineEnd;
  for (std::size_t n = lines % per_record; n != 0 && n < per_record; ++n) addition += kLineEnd;
  addition += FormatRecord(*new_post, record_lines);

  const bool mark_near_end = file_bytes.size() - text_end <= kEndMarkCutBytes;
  if (mark_near_end) {
    change.keep_bytes = text_end;
    change.bytes = std::move(addition);
  } else {
    change.replace_whole = true;
    change.bytes = std::string(text) + addition + std::string(file_bytes.substr(text_end));
  }
  return change;
}

bool ReadPostFile(pc::Pc& pc, std::string& bytes) {
  int handle = -1;
  if (!OpenLocked(pc, false, handle)) return false;
  const int error = ReadWhole(pc.dos, handle, bytes);
  pc.dos.Close(handle);
  if (error != 0) pc.runtime.RunError(error, "cannot read wnote.dat");
  return true;
}

void ChangePostFile(pc::Pc& pc, const PostRecord* new_post, int record_lines, int trim_above) {
  int handle = -1;
  OpenLocked(pc, true, handle);
  std::string bytes;
  if (const int error = ReadWhole(pc.dos, handle, bytes); error != 0) {
    pc.dos.Close(handle);
    pc.runtime.RunError(error, "cannot read wnote.dat to add a post");
  }
  const PostFileChange change = PlanPostFileChange(bytes, new_post, record_lines, trim_above);
  if (change.replace_whole) {
    ReplacePostFile(pc, change.bytes);
  } else if (!change.bytes.empty() || change.keep_bytes < bytes.size()) {
    AppendInPlace(pc, handle, bytes.size(), change.keep_bytes, change.bytes);
  }
  // Closing lets go of the lock; a copy waiting on the old file then finds it replaced.
  pc.dos.Close(handle);
}

}  // namespace wall
