// Reading and writing the open post file in large pieces, through the DOS services.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/dos.h"
#include "pc/pc.h"
#include "pc/runtime.h"
#include "posts/post_records.h"

namespace wall {

inline constexpr std::size_t kReadChunkBytes = 64 * 1024;
inline constexpr std::size_t kWriteChunkBytes = 64 * 1024;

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
      pc_.runtime.RunError(pc::runtime_error::kDiskReadError, name_ + " is longer than " +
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
inline void ReadRecords(FileReader& file, PostRecordReader& reader) {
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

}  // namespace wall
