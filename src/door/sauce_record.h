// The SAUCE record that ANSI art editors put at the end of a file (the Standard Architecture
// for Universal Comment Extensions, 1994-2013): 128 bytes beginning "SAUCE00", before them an
// optional comment block ("COMNT" and 64 bytes a line) and before that the end-of-file byte
// 0x1A. None of it is part of the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace door {

inline constexpr std::size_t kSauceRecordBytes = 128;
inline constexpr std::size_t kSauceCommentLineBytes = 64;
inline constexpr std::uint8_t kEndOfFileByte = 0x1A;

// What a file's SAUCE record says that the door uses.
struct SauceFacts {
  bool found = false;
  // The picture's width in characters when the record gives one (a character picture:
  // ASCII, ANSI or ANSiMation); 0 when it does not.
  int width_columns = 0;
  // The bytes of the picture: the file without the record, its comment block and the
  // end-of-file byte.
  std::size_t picture_bytes = 0;
};

// Reads the SAUCE record at the end of `file`, when there is one; `picture_bytes` is the
// size of `file` without it (the whole file when there is none). A comment block that the
// record counts but that is not there is not cut.
SauceFacts ReadSauce(std::string_view file);
// The record's width alone, from the last kSauceRecordBytes of a file read only in part.
int SauceWidthColumns(std::string_view record);

}  // namespace door
