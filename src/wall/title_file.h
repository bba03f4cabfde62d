// The sysop's title (WALLNOTE_TITLE): an ANSI file in code page 437, read through the DOS
// services and drawn into the banner's area of 17 rows by 80 columns (door/ansi_art.h). A
// SAUCE record at its end, with its comment block and the end-of-file byte before it, is
// not shown; the first end-of-file byte ends the picture in any case. The session and the
// sysop's check read it alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/ansi_art.h"
#include "pc/dos.h"

namespace wall {

// The banner's area, which a title file is cut to.
inline constexpr int kTitleRows = 17;
// What is read of a title file: far more than 17 rows of 80 cells take with a colour each.
inline constexpr std::size_t kMostTitleFileBytes = 64 * 1024;

struct TitleFile {
  std::string host_path;       // the file the setting names, links followed
  std::string failure;         // why it is not shown (the built-in title is); empty when it is
  std::int64_t file_bytes = 0;
  bool read_in_part = false;   // larger than kMostTitleFileBytes: only its start was read
  bool sauce_found = false;
  int line_columns = door::kArtColumns;  // 80, or the width its SAUCE record gives
  std::optional<door::AnsiArt> art;      // the drawn picture, when it is shown
};

// Reads the file that `path` names (a host path, or a DOS path; links followed) and draws it.
// A file that is missing, is no ordinary file (a FIFO is never opened, so never waited on),
// cannot be read, is empty or draws nothing but blanks is not shown: `failure` says why.
TitleFile ReadTitleFile(pc::Dos& dos, std::string_view path);

}  // namespace wall
