/*
 * Turns the path of the sysop's title into a drawn picture or a reason for having none.
 * ReadTitleFile follows links, opens the resolved path and lets ReadBytes fill in the size, the
 * SAUCE facts and the picture bytes. The width must be known before drawing, because it is handed
 * to the AnsiArt grid when that is made. Every early return leaves `art` empty and `failure` set.
 */
#include "wall/title_file.h"

#include <algorithm>
#include <string>
#include <vector>

#include "door/sauce_record.h"

namespace wall {

namespace {

constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;

// Up to `most` bytes from the file's position; false on a read error.
bool ReadUpTo(pc::Dos& dos, int handle, std::size_t most, std::string& bytes) {
  bytes.assign(most, '\0');
  std::size_t filled = 0;
  while (filled < most) {
    std::size_t got = 0;
    if (dos.Read(handle, bytes.data() + filled, most - filled, got) != 0) return false;
    // A short read does not end the loop; only a read of zero bytes, the end of the file, does.
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  return true;
}

// The file's bytes as far as they are read, and the width of a SAUCE record at its end.
bool ReadBytes(pc::Dos& dos, int handle, TitleFile& title, std::string& picture) {
  if (dos.FileSize(handle, title.file_bytes) != 0) return false;
  // A file of exactly 65536 bytes is still read whole; one of 65537 is read in part.
  title.read_in_part = title.file_bytes > static_cast<std::int64_t>(kMostTitleFileBytes);
  std::string bytes;
  if (!ReadUpTo(dos, handle, kMostTitleFileBytes, bytes)) return false;
  if (!title.read_in_part) {
    const door::SauceFacts sauce = door::ReadSauce(bytes);
    title.sauce_found = sauce.found;
    // A width of 0 leaves the default of 80 columns in place.
    if (sauce.width_columns > 0) title.line_columns = sauce.width_columns;
    bytes.resize(sauce.picture_bytes);
  } else {
    // the record of a long file is read alone, for its width
    std::int64_t position = 0;
    std::string record;
    // The start is already in `bytes`, so the position may move. A file this long has more than a
    // record's bytes, so the seek cannot pass its start.
    if (dos.Seek(handle, -static_cast<std::int64_t>(door::kSauceRecordBytes), pc::SeekOrigin::kEnd, position) != 0 ||
        !ReadUpTo(dos, handle, door::kSauceRecordBytes, record)) {
      return false;
    }
    const door::SauceFacts sauce = door::ReadSauce(record);
    title.sauce_found = sauce.found;
    if (sauce.width_columns > 0) title.line_columns = sauce.width_columns;
  }
  // Without an end-of-file byte, find gives npos and substr keeps everything.
  picture = bytes.substr(0, bytes.find(static_cast<char>(door::kEndOfFileByte)));
  return true;
}

}  // namespace

TitleFile ReadTitleFile(pc::Dos& dos, std::string_view path) {
  TitleFile title;
  title.host_path = dos.HostPath(path);
  std::string resolved;
  if (const int error = dos.ResolveLinks(path, resolved); error != 0) {
    title.failure = error == kFileNotFound || error == kPathNotFound ? "not found" : "cannot be reached";
    return title;
  }
  title.host_path = resolved;
  int handle = -1;
  bool not_a_file = false;
  if (dos.OpenOrdinaryFile(resolved, handle, not_a_file) != 0) {
    title.failure = not_a_file ? "no ordinary file with one name (a FIFO, a device, or a file with another name "
                                 "elsewhere)"
                               : "cannot be read";
    return title;
  }
  std::string picture;
  const bool read = ReadBytes(dos, handle, title, picture);
  // Closed before the result is looked at, so a failed read gives the handle back too.
  dos.Close(handle);
  if (!read) {
    title.failure = "cannot be read";
    return title;
  }
  if (title.file_bytes == 0) {
    title.failure = "empty";
    return title;
  }
  door::AnsiArt art(kTitleRows, title.line_columns);
  art.Feed(picture);
  art.Finish();
  if (art.DrawnRows() == 0) {
    title.failure = "draws nothing but blanks";
    return title;
  }
  title.art = std::move(art);
  return title;
}

}  // namespace wall
