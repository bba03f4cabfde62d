/*
 * Supplies temporary folders, DOS text and fixtures that run either the whole wall program or the
 * door layer alone. Each run gets a copy of the test's settings with the arguments and the folder
 * filled in. SessionTest reads the screen the host last received, while DoorTest reads the video
 * memory of its current run.
 */
#include "harness/session.h"

#include <fstream>
#include <random>
#include <sstream>

#include "wall/program.h"

namespace testing_support {

TempFolder::TempFolder() {
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  // create_directory returns false when the name already exists, so another random number is
  // tried, up to 100 times. Other errors throw at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("wallnote-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
  // The calls that take this error code report failures through it instead of throwing, which
  // matters because an exception leaving a destructor would end the test program.
  std::error_code ignored;
  // read-only files and folders made by tests must not stop the clean-up
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

void TempFolder::Write(const std::string& name, std::string_view bytes) const {
  const auto file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  // Binary mode keeps bytes such as the "\r\n" from DosLines unchanged, and trunc replaces any
  // earlier content.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty string, just like an empty file; Exists tells a
// missing file from an empty one.
std::string TempFolder::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool TempFolder::Exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

// Every line gets an ending, the last one too: {"A", ""} becomes "A\r\n\r\n", and an empty list
// gives an empty string.
std::string DosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

SessionTest::SessionTest() { host.SetHasTerminal(true); }

int SessionTest::Run(const std::vector<std::string>& arguments) {
  pc::PcSettings run_settings = settings;
  run_settings.arguments = arguments;
  run_settings.working_directory = folder.path().string();
  return wall::RunWallnote(host, std::move(run_settings), &error_line);
}

namespace {

// A row (1-25) of a screen's bytes, as code page 437 characters.
std::string RowOf(const std::uint8_t* cells, int row) {
  std::string text;
  for (int column = 1; column <= host::kScreenColumns; ++column)
    text.push_back(static_cast<char>(cells[static_cast<std::size_t>((row - 1) * 160 + (column - 1) * 2)]));
  return text;
}

// Rows joined with "\n", each without its trailing blanks.
std::string TextOf(const std::uint8_t* cells, int first_row, int last_row) {
  std::string text;
  for (int row = first_row; row <= last_row; ++row) {
    std::string line = RowOf(cells, row);
    // For a blank row npos + 1 wraps to 0, so the erase leaves an empty line.
    line.erase(line.find_last_not_of(' ') + 1);
    if (row > first_row) text += "\n";
    text += line;
  }
  return text;
}

}  // namespace

std::string SessionTest::ScreenRow(int row) const { return RowOf(host.LastScreen().data(), row); }

std::string SessionTest::ScreenText(int first_row, int last_row) const {
  return TextOf(host.LastScreen().data(), first_row, last_row);
}

std::uint8_t SessionTest::CharacterAt(int column, int row) const {
  return host.LastScreen()[static_cast<std::size_t>((row - 1) * 160 + (column - 1) * 2)];
}

std::uint8_t SessionTest::AttributeAt(int column, int row) const {
  return host.LastScreen()[static_cast<std::size_t>((row - 1) * 160 + (column - 1) * 2 + 1)];
}

DoorTest::DoorTest() { Start(); }

void DoorTest::Start(const std::vector<std::string>& arguments) {
  // Records go in reverse order of construction, since the door is built on the machine and the
  // pc, and the machine on the pc.
  door.reset();
  machine.reset();
  pc.reset();
  pc::PcSettings run_settings = settings;
  run_settings.arguments = arguments;
  run_settings.working_directory = folder.path().string();
  pc = std::make_unique<pc::Pc>(host, std::move(run_settings));
  machine = std::make_unique<machine::Machine>(*pc);
  door = std::make_unique<door::Door>(*pc, *machine);
}

int DoorTest::RunToEnd(const std::function<void()>& body) {
  try {
    body();
  } catch (const pc::ProgramHalt&) {
  }
  // Reached after a halt as well as after a normal return, so the exit procedures run in both
  // cases; the exit code is read only after them.
  pc->runtime.RunExitProcedures();
  pc->Present();
  return pc->runtime.ExitCode();
}

bool DoorTest::Halts(const std::function<void()>& body) {
  try {
    body();
  } catch (const pc::ProgramHalt& halt) {
    halt_code = halt.exit_code;
    return true;
  }
  return false;
}

std::string DoorTest::ScreenRow(int row) const { return RowOf(pc->video.bytes.data(), row); }

std::string DoorTest::ScreenText(int first_row, int last_row) const {
  return TextOf(pc->video.bytes.data(), first_row, last_row);
}

std::uint8_t DoorTest::AttributeAt(int column, int row) const { return pc->video.Attribute(column, row); }

}  // namespace testing_support
