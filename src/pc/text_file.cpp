/*
 * Reads and writes DOS text files through a buffer in each direction, with errors held back until
 * TakeError collects them. Reads all pass through PeekByte, which refills the buffer when it is
 * used up, and TakeByte, which advances and counts lines; the line-end rule sorts each byte into
 * character, line end, part of a line end or end of text. Writes gather in memory and reach DOS in
 * Flush. Reset, Rewrite or Append must open the file first, and while an error is held, reads
 * return empty results and writes are dropped.
 */
#include "pc/text_file.h"

#include <algorithm>
#include <limits>

#include "pc/dos.h"
#include "pc/runtime.h"

namespace pc {

namespace re = runtime_error;

namespace {

constexpr std::uint8_t kBlank = 0x20;      // this and every byte below it separate number fields
constexpr std::size_t kMaxTokenBytes = 32;
// At the limit one more digit still fits: 0x0FFFFFFF followed by F makes 0xFFFFFFFF, while
// 0x10000000 would lose its top digit.
constexpr std::uint32_t kHexShiftLimit = 0x0FFFFFFF;  // above this another digit overflows 32 bits
constexpr std::int64_t kAppendScanBytes = 128;  // where Append looks for a Ctrl-Z to cut
constexpr std::size_t kWriteBufferBytes = 4096;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Accepts an optional sign, then decimal digits or $ and hex digits, with nothing before or after.
// On failure value is left at 0; a lone sign or a lone $ fails.
bool ParseInteger(std::string_view text, std::int32_t& value) {
  value = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  if (text[0] == '$') {
    // Hexadecimal is a 32-bit pattern: $FFFFFFFF is -1. Leading zeros count for nothing, as
    // in decimal; only a value past 32 bits fails.
    text.remove_prefix(1);
    if (text.empty()) return false;
    std::uint32_t bits = 0;
    for (char c : text) {
      const int digit = HexDigit(c);
      if (digit < 0 || bits > kHexShiftLimit) return false;
      bits = (bits << 4) | static_cast<std::uint32_t>(digit);
    }
    // Negating the unsigned pattern wraps instead of overflowing: -$10 gives -16 and -$FFFFFFFF
    // gives 1.
    if (negative) bits = 0u - bits;
    value = static_cast<std::int32_t>(bits);
    return true;
  }
  // The limit is 2147483648 after a minus sign and 2147483647 otherwise, so the lowest 32-bit
  // number can be read. Testing after every digit also keeps the 64-bit magnitude from overflowing
  // on long input.
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                      : std::numeric_limits<std::int32_t>::max();
  std::int64_t magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) return false;
  }
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

// A chunk of 0 becomes 1, because Fill takes a read of no bytes for the end of the file.
TextFile::TextFile(Dos& dos, std::string_view path, std::size_t read_chunk)
    : dos_(dos), path_(path), read_chunk_(read_chunk == 0 ? 1 : read_chunk) {}

TextFile::~TextFile() {
  if (IsOpen()) Close();
}

void TextFile::SetError(int code) {
  // The first error stays until it is taken, so a failure that follows from it cannot hide the
  // cause.
  if (error_ == 0) error_ = code;
}

int TextFile::TakeError() {
  const int error = error_;
  error_ = 0;
  return error;
}

int TextFile::Opened(int error) {
  if (error != 0) {
    handle_ = -1;
    SetError(error);
  }
  return error;
}

// Closing first flushes text still waiting if the file was being written. An error not yet taken
// survives the reopening, and Eof then answers true.
int TextFile::Reset() {
  if (IsOpen()) Close();
  buffer_.clear();
  position_ = 0;
  at_physical_end_ = false;
  line_number_ = 1;
  token_line_ = 0;
  line_ends_ = LineEndRule();
  writing_ = false;
  return Opened(dos_.Open(path_, OpenMode::kRead, handle_));
}

int TextFile::Rewrite() {
  if (IsOpen()) Close();
  write_buffer_.clear();
  writing_ = true;
  return Opened(dos_.Create(path_, handle_));
}

int TextFile::Append() {
  if (IsOpen()) Close();
  write_buffer_.clear();
  writing_ = true;
  int error = Opened(dos_.Open(path_, OpenMode::kReadWrite, handle_));
  if (error != 0) return error;
  // A Ctrl-Z near the end marks the end of the text: cut the file there before adding to it.
  std::int64_t size = 0, position = 0;
  error = dos_.FileSize(handle_, size);
  // For a 300-byte file the scan starts at 172, and a mark found at index 100 of the tail cuts the
  // file to 272 bytes. Files shorter than the scan are read from 0.
  const std::int64_t tail_start = std::max<std::int64_t>(0, size - kAppendScanBytes);
  std::uint8_t tail[kAppendScanBytes];
  std::size_t tail_bytes = 0;
  if (error == 0) error = dos_.Seek(handle_, tail_start, SeekOrigin::kStart, position);
  if (error == 0) error = dos_.Read(handle_, tail, sizeof tail, tail_bytes);
  if (error == 0) {
    const std::uint8_t* end_mark = std::find(tail, tail + tail_bytes, kEndOfText);
    if (end_mark != tail + tail_bytes) error = dos_.Truncate(handle_, tail_start + (end_mark - tail));
  }
  // The scan has moved the file position, so it must go back to the end before anything is
  // written.
  if (error == 0) error = dos_.Seek(handle_, 0, SeekOrigin::kEnd, position);
  if (error != 0) {
    dos_.Close(handle_);
    handle_ = -1;
    SetError(error);
  }
  return error;
}

void TextFile::Close() {
  if (!IsOpen()) return;
  // Must come before the handle is closed, since Flush writes through it.
  if (writing_) Flush();
  const int error = dos_.Close(handle_);
  if (error != 0) SetError(error);
  handle_ = -1;
  writing_ = false;
  buffer_.clear();
  position_ = 0;
  at_physical_end_ = false;
}

bool TextFile::Fill() {
  // An end or a read error is remembered, so DOS is not asked again until the file is reopened or
  // closed.
  if (at_physical_end_) return false;
  buffer_.resize(read_chunk_);
  std::size_t got = 0;
  const int error = dos_.Read(handle_, buffer_.data(), read_chunk_, got);
  // Shrunk to what was really read, because PeekByte takes the buffer's size as the end of valid
  // data.
  buffer_.resize(got);
  position_ = 0;
  if (error != 0) SetError(error);
  if (error != 0 || got == 0) {
    at_physical_end_ = true;
    return false;
  }
  return true;
}

int TextFile::PeekByte() {
  if (position_ >= buffer_.size() && !Fill()) return -1;
  return buffer_[position_];
}

TextByte TextFile::PeekKind() {
  const int byte = PeekByte();
  if (byte < 0) return TextByte::kTextEnd;
  return line_ends_.Classify(static_cast<std::uint8_t>(byte));
}

// Needs a successful PeekByte or PeekKind just before it: the byte is fetched without a bounds
// test.
void TextFile::TakeByte() {
  if (line_ends_.Take(buffer_[position_++]) == TextByte::kLineEnd) ++line_number_;
}

void TextFile::TakeLineEnd() {
  TakeByte();
  SkipPartOfLineEnd();
}

void TextFile::SkipPartOfLineEnd() {
  // The peek may refill the buffer, so a line end split between two chunks is still taken whole.
  // This second byte is not counted as another line.
  if (PeekKind() == TextByte::kPartOfLineEnd) TakeByte();
}

bool TextFile::Unreadable() {
  if (error_ != 0) return true;
  // A file open for writing counts as not open for reading.
  if (!IsOpen() || writing_) {
    SetError(re::kFileNotOpen);
    return true;
  }
  return false;
}

bool TextFile::Eof() { return Unreadable() || PeekKind() == TextByte::kTextEnd; }

void TextFile::ReadLine(ShortString& line, std::size_t capacity) {
  line.Clear();
  if (Eof()) return;
  capacity = std::min(capacity, ShortString::kCapacity);
  while (true) {
    const TextByte kind = PeekKind();
    if (kind == TextByte::kTextEnd) return;
    if (kind == TextByte::kLineEnd) {
      TakeLineEnd();
      return;
    }
    // Bytes beyond the capacity are read but dropped: with capacity 3, "abcdef" gives "abc" and
    // the next read starts on the following line.
    if (kind == TextByte::kCharacter && line.size() < capacity) line.PushByte(buffer_[position_]);
    TakeByte();
  }
}

void TextFile::SkipLine() {
  if (Eof()) return;
  while (true) {
    const TextByte kind = PeekKind();
    if (kind == TextByte::kTextEnd) return;
    if (kind == TextByte::kLineEnd) {
      TakeLineEnd();
      return;
    }
    TakeByte();
  }
}

std::uint8_t TextFile::ReadChar() {
  // The end of the text and an unreadable file both give the end mark, so callers need Eof or
  // TakeError to tell them apart.
  if (Unreadable() || PeekKind() == TextByte::kTextEnd) return kEndOfText;
  const std::uint8_t byte = buffer_[position_];
  TakeByte();
  return byte;
}

bool TextFile::ReadToken(std::string& token) {
  token.clear();
  if (Eof()) return false;
  while (true) {
    const TextByte kind = PeekKind();
    if (kind == TextByte::kTextEnd) return false;
    if (kind == TextByte::kCharacter && buffer_[position_] > kBlank) break;
    if (kind == TextByte::kLineEnd) {
      // Blank lines are crossed in search of a token, so numbers may be spread over several lines.
      TakeLineEnd();
    } else {
      TakeByte();
    }
  }
  // Noted before the token is taken, so it names the line the token starts on.
  token_line_ = line_number_;
  // A longer run is split, not skipped: 40 digits give a token of 32 and then one of 8. The
  // separator after a token stays unread, so a following ReadLine begins there.
  while (token.size() < kMaxTokenBytes) {
    const int byte = PeekByte();
    if (byte <= kBlank) break;  // the end (-1) and Ctrl-Z included
    token += static_cast<char>(byte);
    TakeByte();
  }
  return true;
}

std::int32_t TextFile::ReadInteger() {
  std::string token;
  // Running out of text gives 0 without an error of its own; a token that is no number gives 0 and
  // sets one.
  if (!ReadToken(token)) return 0;
  std::int32_t value = 0;
  if (!ParseInteger(token, value)) {
    SetError(re::kInvalidNumericFormat);
    return 0;
  }
  return value;
}

void TextFile::Write(std::string_view text) {
  if (error_ != 0) return;
  if (!IsOpen() || !writing_) {
    SetError(re::kFileNotOpen);
    return;
  }
  write_buffer_ += text;
  // The whole buffer goes out once it reaches the threshold, so one long text is never split here.
  if (write_buffer_.size() >= kWriteBufferBytes) Flush();
}

void TextFile::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void TextFile::Flush() {
  if (write_buffer_.empty()) return;
  if (error_ == 0 && IsOpen()) {
    const int error = dos_.Write(handle_, write_buffer_.data(), write_buffer_.size());
    if (error != 0) SetError(error);
  }
  // Cleared even when the write failed or was skipped, so the same text is not sent again by a
  // later Flush or Close.
  write_buffer_.clear();
}

}  // namespace pc
