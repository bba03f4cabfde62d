/*
 * Joins DOS paths and tests whether a name is taken; a search that fails for whatever reason
 * counts as not taken.
 */
#include "ibbs/file_names.h"

namespace ibbs {

std::string InFolder(std::string_view directory, std::string_view name) {
  std::string path(directory);
  path += '\\';
  path += name;
  return path;
}

bool NameTaken(pc::Dos& dos, std::string_view path) {
  namespace at = pc::attribute;
  pc::FindData found;
  return dos.FindFirst(path, at::kHidden | at::kSystem | at::kDirectory, found) == 0;
}

}  // namespace ibbs
