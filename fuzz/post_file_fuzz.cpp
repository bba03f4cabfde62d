// Any bytes as the post file wnote.dat, in normal and in InterBBS mode: the wall is shown on
// a started door (keys for every pause), then a post is saved and the file read again. The
// wall shows the newest posts of the file; after the save the file holds the old posts byte
// for byte (the oldest dropped past a full table) and the new one last, as it was written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "door/door.h"
#include "host/fake_host.h"
#include "machine/machine.h"
#include "pc/pc.h"
#include "pc/runtime.h"
#include "posts/post_store.h"
#include "scratch_folder.h"
#include "wall/post_file.h"
#include "wall/wall.h"
#include "wall/wall_screen.h"

namespace {

using fuzzing::Require;

constexpr int kColumns = 80;
constexpr int kWindowRows = 23;
// A pause after every fourth post of at most 100: far fewer keys than this are taken.
constexpr std::size_t kKeysTyped = 200;
// Past this many records a save drops the oldest, as a sysop's maximum would.
constexpr int kTrimAbove = wall::kPostTableSize;

wall::PostRecord NewPost(bool inter_bbs_mode) {
  wall::PostRecord post;
  post.Author = "Fuzz Caller";
  post.Line1 = "A line of the new post";
  post.Line2 = "and its second line";
  if (inter_bbs_mode) post.Origin = "*Origin: Somewhere 1:2/3";
  return post;
}

bool SameRecord(const wall::PostRecord& a, const wall::PostRecord& b) {
  return a.Author == b.Author && a.Line1 == b.Line1 && a.Line2 == b.Line2 && a.Origin == b.Origin;
}

// A kept record as it reads after the save: a rewrite cannot start the file with an LF, so
// the first kept record loses one there.
wall::PostRecord AsKept(wall::PostRecord record, bool first_of_a_rewrite) {
  if (first_of_a_rewrite && !record.Author.empty() && record.Author.At(0) == pc::kLineFeed) {
    record.Author = record.Author.view().substr(1);
  }
  return record;
}

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One run of the wall on the door layer, local and with ANSI graphics, the door's window set.
struct Run {
  explicit Run(bool inter_bbs_mode) {
    pc::PcSettings settings;
    settings.working_directory = fuzzing::ScratchFolder().string();
    pc = std::make_unique<pc::Pc>(host, std::move(settings));
    machine = std::make_unique<machine::Machine>(*pc);
    door = std::make_unique<door::Door>(*pc, *machine);
    pc->console.Window(1, 1, kColumns, kWindowRows);
    host.Type(std::string(kKeysTyped, ' '));
    wall = std::make_unique<wall::Wall>(*door);
    wall->InterBbsMode = inter_bbs_mode;
    wall->config.BoxColor = 9;
    wall->config.FromLabelColor = 11;
    wall->config.AuthorColor = 14;
    wall->config.MessageColor = 15;
  }
  host::FakeHost host;
  std::unique_ptr<pc::Pc> pc;
  std::unique_ptr<machine::Machine> machine;
  std::unique_ptr<door::Door> door;
  std::unique_ptr<wall::Wall> wall;
};

void ShowAndSave(std::string_view bytes, bool inter_bbs_mode) {
  fuzzing::WriteFile(wall::kPostFileName, bytes);
  const int record_lines = wall::RecordLines(inter_bbs_mode);
  const std::vector<wall::PostRecord> before = wall::ParsePostRecords(bytes, record_lines);
  const wall::PostRecord post = NewPost(inter_bbs_mode);

  Run run(inter_bbs_mode);
  std::string after_bytes;
  try {
    wall::ShowWall(*run.wall);
    // The table holds the newest posts of the file, oldest first.
    const std::size_t shown = std::min(before.size(), run.wall->PostTable.size());
    Require(run.wall->PostCount == static_cast<std::int16_t>(shown));
    for (std::size_t n = 0; n < shown; ++n) {
      Require(SameRecord(run.wall->PostTable[n], before[before.size() - shown + n]));
    }
    Require(run.pc->console.ScreenRow() >= 1 && run.pc->console.ScreenRow() <= kWindowRows);

    wall::ChangePostFile(*run.pc, &post, record_lines, kTrimAbove);
  } catch (const pc::ProgramHalt&) {
    __builtin_trap();  // nothing here may end the program on a writable folder
  }
  Require(!std::filesystem::exists(fuzzing::ScratchFolder() / wall::kPostTempFileName));
  Require(!std::filesystem::exists(fuzzing::ScratchFolder() / wall::kPostJournalFileName));
  after_bytes = FileBytes(fuzzing::ScratchFolder() / wall::kPostFileName);

  const std::vector<wall::PostRecord> after = wall::ParsePostRecords(after_bytes, record_lines);
  const bool trimmed = static_cast<int>(before.size()) + 1 > kTrimAbove;
  const std::size_t dropped = trimmed ? 1 : 0;
  Require(after.size() == before.size() + 1 - dropped);
  Require(SameRecord(after.back(), post));
  for (std::size_t n = dropped; n < before.size(); ++n) {
    Require(SameRecord(after[n - dropped], AsKept(before[n], trimmed && n == dropped)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ShowAndSave(bytes, false);
  ShowAndSave(bytes, true);
  return 0;
}
