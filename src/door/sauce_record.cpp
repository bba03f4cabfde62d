/*
 * Finds where the picture in an art file ends by working backwards from the last byte: first the
 * record, then its comment block, then the end-of-file byte. The width is decoded separately, so
 * it can also be had from a record alone.
 */
#include "door/sauce_record.h"

namespace door {

namespace {

constexpr std::string_view kSauceId = "SAUCE00";
constexpr std::string_view kCommentId = "COMNT";
// Offsets within the record.
constexpr std::size_t kDataTypeAt = 94;
constexpr std::size_t kFileTypeAt = 95;
constexpr std::size_t kInfo1At = 96;
constexpr std::size_t kCommentCountAt = 104;
// Data type 1, character pictures; of its file types ASCII, ANSI and ANSiMation give their
// width in TInfo1.
constexpr std::uint8_t kCharacterData = 1;
constexpr std::uint8_t kLastTypeWithWidth = 2;

std::uint8_t ByteAt(std::string_view record, std::size_t at) { return static_cast<std::uint8_t>(record[at]); }

// The size test comes first and keeps the fixed offsets read later within the record.
bool IsRecord(std::string_view record) {
  return record.size() == kSauceRecordBytes && record.substr(0, kSauceId.size()) == kSauceId;
}

}  // namespace

int SauceWidthColumns(std::string_view record) {
  if (!IsRecord(record)) return 0;
  if (ByteAt(record, kDataTypeAt) != kCharacterData || ByteAt(record, kFileTypeAt) > kLastTypeWithWidth) return 0;
  // Low byte first: 0x40, 0x01 is 64 + 256 = 320 columns.
  return ByteAt(record, kInfo1At) | (ByteAt(record, kInfo1At + 1) << 8);
}

SauceFacts ReadSauce(std::string_view file) {
  SauceFacts facts;
  facts.picture_bytes = file.size();
  if (file.size() < kSauceRecordBytes) return facts;
  const std::string_view record = file.substr(file.size() - kSauceRecordBytes);
  if (!IsRecord(record)) return facts;
  facts.found = true;
  facts.width_columns = SauceWidthColumns(record);
  std::size_t end = file.size() - kSauceRecordBytes;
  const std::size_t comment_bytes = kCommentId.size() + kSauceCommentLineBytes * ByteAt(record, kCommentCountAt);
  // The size comparison keeps the unsigned subtraction from wrapping below zero. With two comment
  // lines the block is 5 + 128 = 133 bytes.
  if (ByteAt(record, kCommentCountAt) != 0 && end >= comment_bytes &&
      file.substr(end - comment_bytes, kCommentId.size()) == kCommentId) {
    end -= comment_bytes;
  }
  // Tested after the comment block is cut, because the byte stands before it. A 1000-byte file
  // with two comment lines goes 872, 739, then 738.
  if (end > 0 && static_cast<std::uint8_t>(file[end - 1]) == kEndOfFileByte) --end;
  facts.picture_bytes = end;
  return facts;
}

}  // namespace door
