// Whole-session tests: the program runs in-process on the fake host (virtual clock, scripted
// keys, scripted caller line) with a fresh temporary folder of real files as its current
// directory. After Run() the screen, the caller's bytes, the files and the exit code are there
// to be looked at.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/fake_host.h"
#include "pc/pc.h"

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

class SessionTest : public ::testing::Test {
 protected:
  SessionTest();

  // Runs the whole program with this command line (the words after the program name).
  int Run(const std::vector<std::string>& arguments);

  // A screen row (1-25) of the last screen the program showed, as code page 437 bytes.
  std::string ScreenRow(int row) const;
  // The rows joined with "\n", trailing blanks of each row removed.
  std::string ScreenText(int first_row = 1, int last_row = 25) const;
  std::uint8_t AttributeAt(int column, int row) const;
  std::uint8_t CharacterAt(int column, int row) const;

  TempFolder folder;
  host::FakeHost host;
  pc::PcSettings settings;  // adjusted by a test before Run; arguments and folder are set by Run
  std::string error_line;
};

}  // namespace testing_support
