// A fresh temporary folder of real files for tests of any layer, and DOS text lines to put
// in it. It uses nothing of the program, so host and pc tests can link it alone.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// A fresh temporary folder, removed again with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes bytes to a file in the folder (sub-folders are made as needed).
  void Write(const std::string& name, std::string_view bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// Lines joined with CR LF, each ended by CR LF: a DOS text file.
std::string DosLines(const std::vector<std::string>& lines);

}  // namespace testing_support
