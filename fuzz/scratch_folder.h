// Support shared by the fuzz targets: a folder of real files made once per fuzzing process
// (each input is written over the same files in it) and the check that stops the run.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace fuzzing {

// A broken invariant: trap, so that libFuzzer keeps the input as a crash.
inline void Require(bool condition) {
  if (!condition) __builtin_trap();
}

// The process's temporary folder, made on first use and removed when the process exits.
inline const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder = [] {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      auto candidate = base / ("wallnote-fuzz-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) return candidate;
    }
    std::abort();
  }();
  static const bool cleanup_registered = [] {
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
    return true;
  }();
  (void)cleanup_registered;
  return folder;
}

// Writes the bytes as the file `name` (relative to the folder), replacing what was there.
inline void WriteFile(const std::string& name, std::string_view bytes) {
  const auto path = ScratchFolder() / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  Require(out.good());
}

}  // namespace fuzzing
