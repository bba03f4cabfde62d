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

#include <functional>
#include <memory>

#include "door/door.h"
#include "host/fake_host.h"
#include "machine/machine.h"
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

// The door layer alone on the fake host, for tests of one door routine: builds the run's
// records like the program entry does, and runs a piece of code through the one end path.
class DoorTest : public ::testing::Test {
 protected:
  DoorTest();
  // Makes fresh records for a run with this command line (the folder is the current directory).
  void Start(const std::vector<std::string>& arguments = {});
  // Runs `body` as the program would: an end inside it unwinds here, then the end-of-program
  // procedures run once. Returns the exit code (0 when `body` returned normally).
  int RunToEnd(const std::function<void()>& body);
  // Runs `body`; returns true when it ended the program (the exit code is then in halt_code).
  bool Halts(const std::function<void()>& body);

  std::string ScreenRow(int row) const;  // of the live video memory, 1-25
  std::string ScreenText(int first_row = 1, int last_row = 25) const;
  std::uint8_t AttributeAt(int column, int row) const;

  TempFolder folder;
  host::FakeHost host;
  pc::PcSettings settings;
  std::unique_ptr<pc::Pc> pc;
  std::unique_ptr<machine::Machine> machine;
  std::unique_ptr<door::Door> door;
  int halt_code = -1;
};

}  // namespace testing_support
