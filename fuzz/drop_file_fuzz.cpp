// Any bytes as each of the seven drop files, read by its reader on a fresh door. A reader
// either returns with the session filled in or ends the program with its message (two bells,
// exit code 0); either way it leaves no file open. PCBOARD.SYS is the first 128 bytes and
// the USERS file the rest.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "door/door.h"
#include "door/door_run.h"
#include "door/drop_files.h"
#include "host/fake_host.h"
#include "pc/pc.h"
#include "pc/runtime.h"
#include "scratch_folder.h"

namespace {

using fuzzing::Require;

// The drop folder as the BBS names it: drive D is the scratch folder.
constexpr const char* kDropDir = "d:\\bbs\\";
constexpr const char* kDropFolder = "bbs/";
constexpr std::size_t kPcboardRecordBytes = 128;
constexpr int kErrorBells = 2;

struct Format {
  const char* file;
  void (*reader)(door::Door&);
};

constexpr Format kTextFormats[] = {
    {"DOOR.SYS", door::ReadDoorSys},       {"DORINFO1.DEF", door::ReadDorinfo},
    {"CALLINFO.BBS", door::ReadCallinfo},  {"SFDOORS.DAT", door::ReadSfdoors},
    {"CHAIN.TXT", door::ReadChainTxt},     {"TRIBBS.SYS", door::ReadTribbs},
    {"DOOR32.SYS", door::ReadDoor32Sys},
};

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// The settings of a run in the scratch folder, drive D being that folder.
pc::PcSettings ScratchSettings() {
  pc::PcSettings settings;
  settings.working_directory = fuzzing::ScratchFolder().string();
  settings.drive_roots['D'] = fuzzing::ScratchFolder().string();
  return settings;
}

void ReadWith(void (*reader)(door::Door&)) {
  const std::size_t descriptors = OpenDescriptors();
  host::FakeHost host;
  // One run's records, built as the program builds them, with the drop folder set.
  const auto run = std::make_unique<door::DoorRun>(host, ScratchSettings());
  run->door.config.DropFileDir = kDropDir;
  bool halted = false;
  try {
    reader(run->door);
  } catch (const pc::ProgramHalt& halt) {
    // A reader ends the program only with its message, and with exit code 0.
    halted = true;
    Require(halt.exit_code == 0);
  }
  Require(run->pc.bell_count == (halted ? kErrorBells : 0));
  Require(OpenDescriptors() == descriptors);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string folder = kDropFolder;
  for (const Format& format : kTextFormats) fuzzing::WriteFile(folder + format.file, bytes);
  fuzzing::WriteFile(folder + "PCBOARD.SYS", bytes.substr(0, kPcboardRecordBytes));
  fuzzing::WriteFile(folder + "USERS", size > kPcboardRecordBytes ? bytes.substr(kPcboardRecordBytes) : "");

  for (const Format& format : kTextFormats) ReadWith(format.reader);
  ReadWith(door::ReadPcboard);
  return 0;
}
