// Bytes from a telnet caller through the telnet codec into a whole remote session's line
// input: the first byte sets the sizes of the pieces the bytes arrive in, the rest follows
// the keys that reach the first line of a post (any key at the title, Y to post, N for no
// handle), and two line ends and a Y close it. The session runs on the fake host, the
// decoded pieces arriving over the scripted line a millisecond apart.
//
// The door ends by itself with exit code 0, and wnote.dat is either as it was or has one new
// post, by the caller, of two lines of at most 79 printable bytes (no control byte, so no ESC
// or NUL); each of their bytes came from the decoded data, and an 0xFF (IAC) only as many
// times as the data held one, which only an escaped IAC IAC gives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "host/line/byte_queue.h"
#include "host/fake_host.h"
#include "host/line/telnet_codec.h"
#include "pc/pc.h"
#include "scratch_folder.h"
#include "wall/program.h"

namespace {

using fuzzing::Require;

constexpr std::int64_t kFirstArrivalUs = 1'000'000;
constexpr std::int64_t kArrivalStepUs = 1'000;
constexpr std::size_t kMessageLineBytes = 79;
constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kDelete = 0x7F;
constexpr std::uint8_t kIac = 0xFF;

const std::string kOldWall = "Ann\r\nhello\r\nthere\r\n";
const std::string kAuthor = "JOHN DOE";

std::string DosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

void WriteSessionFiles() {
  fuzzing::WriteFile("wallnote.cfg", DosLines({"GAP", ".", "Fuzz BBS", "unused", "0", "IN", "OUT", "NET", "0", "9",
                                               "11", "14", "15", "20", "Y"}));
  fuzzing::WriteFile("DOOR.SYS",
                     DosLines({"COM2:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", kAuthor, "ANYTOWN, ST",
                               "555-555-1212", "555-555-1212", "SECRET", "100", "42", "12/21/26", "3600", "60", "GR",
                               "23", "Y", "1,2,3,4", "1", "12/31/99", "0", "0", "0", "999", "C:\\BBS\\FILES.LST", "", "",
                               kAuthor, "", "", "12:00", "Y", "N", "Y", "7", "0", "01/01/80", "10:00", "10:05", "32768",
                               "0", "0", "0", "Some comment", "0", "10", "0"}));
  fuzzing::WriteFile("wnote.dat", kOldWall);
}

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Drain(host::ByteQueue& queue) {
  std::string bytes(queue.Size(), '\0');
  queue.Take(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
  return bytes;
}

// The lines of a saved record: what follows the old wall, split at CR LF.
std::vector<std::string> RecordLines(const std::string& added) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < added.size()) {
    const std::size_t end = added.find("\r\n", at);
    Require(end != std::string::npos);  // every line is ended
    lines.push_back(added.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

void CheckPostLine(const std::string& line, const std::string& decoded) {
  Require(line.size() <= kMessageLineBytes);
  for (const char c : line) {
    const auto byte = static_cast<std::uint8_t>(c);
    Require(byte >= kFirstPrintable && byte != kDelete);
    Require(decoded.find(c) != std::string::npos);
  }
  const auto iacs = [](const std::string& bytes) { return std::count(bytes.begin(), bytes.end(), static_cast<char>(kIac)); };
  Require(iacs(line) <= iacs(decoded));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t piece_bytes = 1 + (data[0] % 64);
  std::string stream = " yn";
  stream.append(reinterpret_cast<const char*>(data + 1), size - 1);
  stream += "\r\ry";

  WriteSessionFiles();
  host::FakeHost host;
  host.SetHasTerminal(false);
  host.AttachLine(true);

  // The caller's bytes decoded in pieces, each piece's data arriving as the line gives it.
  host::TelnetCodec codec;
  host::ByteQueue decoded_piece(2 * 64 + host::TelnetCodec::kHeldBytes);
  host::ByteQueue answers(2 * 64 + 2 * host::TelnetCodec::kHeldBytes);
  std::string decoded;
  std::int64_t at_us = kFirstArrivalUs;
  for (std::size_t at = 0; at < stream.size(); at += piece_bytes) {
    const std::size_t length = std::min(piece_bytes, stream.size() - at);
    codec.Decode(reinterpret_cast<const std::uint8_t*>(stream.data() + at), length, decoded_piece, answers);
    Drain(answers);
    const std::string piece = Drain(decoded_piece);
    decoded += piece;
    if (!piece.empty()) host.line().ArriveAt(at_us, piece);
    at_us += kArrivalStepUs;
  }

  pc::PcSettings settings;
  settings.arguments = {"wallnote.cfg"};
  settings.working_directory = fuzzing::ScratchFolder().string();
  int code = -1;
  try {
    code = wall::RunWallnote(host, settings);
  } catch (const host::VirtualTimeLimit&) {
    __builtin_trap();  // the door did not end by itself
  }
  Require(code == 0);

  const std::string wall = FileBytes(fuzzing::ScratchFolder() / "wnote.dat");
  Require(wall.compare(0, kOldWall.size(), kOldWall) == 0);
  if (wall.size() == kOldWall.size()) return 0;
  const std::vector<std::string> record = RecordLines(wall.substr(kOldWall.size()));
  Require(record.size() == 3);
  Require(record[0] == kAuthor);
  CheckPostLine(record[1], decoded);
  CheckPostLine(record[2], decoded);
  return 0;
}
