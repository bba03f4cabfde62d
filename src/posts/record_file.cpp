/*
 * Reads a record whole and replaces one by way of a temporary file, so the new contents are
 * complete before they take the old name.
 */
#include "posts/record_file.h"

#include "pc/dos.h"
#include "pc/runtime.h"
#include "posts/post_file_io.h"

namespace wall {

std::string ReadWholeFile(pc::Pc& pc, int handle, std::string_view name) {
  std::string text;
  FileReader file(pc, handle, name);
  // An empty piece marks the end of the file.
  for (std::string_view piece = file.Next(); !piece.empty(); piece = file.Next()) text += piece;
  return text;
}

void ReplaceRecordFile(pc::Pc& pc, const std::string& path, const std::string& temp, std::string_view contents,
                       const std::string& what) {
  namespace re = pc::runtime_error;
  // Written only under the post file's lock: a file that is there was left by a crash.
  if (const int error = pc.dos.Delete(temp); error != 0 && error != re::kFileNotFound) pc.runtime.RunError(error, what);
  int handle = -1;
  if (const int error = pc.dos.CreateNew(temp, handle); error != 0) pc.runtime.RunError(error, what);
  int error = pc.dos.FinishNewFile(handle, contents, temp, path);
  // The folder is flushed only after the rename has succeeded, so that the new name is on disk
  // too.
  if (error == 0) error = pc.dos.CommitFolder(path);
  if (error != 0) {
    // Comes first because RunError does not return; its own result is dropped so that the first
    // error is reported.
    pc.dos.Delete(temp);
    pc.runtime.RunError(error, what);
  }
}

}  // namespace wall
