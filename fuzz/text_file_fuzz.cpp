// Any file through the DOS text-file reader. The first input byte chooses the read size and a
// mix of reads (ReadLine, ReadToken, ReadInteger, ReadChar, SkipLine, Eof); the rest is the
// file. Each read keeps its promises (no line end in a line, only an LF character at its
// start; tokens of at most 32 bytes above a blank; only the number error; a text end that
// stays). A second pass reads the file as
// post records, line by line, and must give the records of the post store's reader: both
// follow the one line-end rule.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/fake_host.h"
#include "pc/pc.h"
#include "pc/runtime.h"
#include "pc/text_file.h"
#include "posts/post_store.h"
#include "scratch_folder.h"

namespace {

using fuzzing::Require;

constexpr const char* kFileName = "input.txt";
constexpr int kMaxOperations = 10'000;
constexpr std::uint8_t kEndOfFile = 0x1A;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kBlank = 0x20;
constexpr std::size_t kMaxTokenBytes = 32;

// Read sizes around the buffer refill: a line end or a number split over two reads.
constexpr std::size_t kReadChunks[] = {1, 2, 3, 7, 16, 127, 512, 4096};
// Line capacities of the program's fields: none, one byte, an author, a message line, whole.
constexpr std::size_t kLineCapacities[] = {0, 1, 79, 80, pc::ShortString::kCapacity};

enum class Operation { kReadLine, kReadToken, kReadInteger, kReadChar, kSkipLine, kEof, kCount };

// A small generator, so that one byte gives a long and varied sequence of reads.
class Choices {
 public:
  explicit Choices(std::uint8_t seed) : state_(0x9E3779B9u ^ (static_cast<std::uint32_t>(seed) * 0x01000193u)) {}
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  std::size_t Below(std::size_t n) { return Next() % n; }

 private:
  std::uint32_t state_;
};

// No CR or Ctrl-Z in a line, and an LF only as its first byte (the one right after a CR LF).
bool IsLineText(std::string_view line) {
  if (!line.empty() && static_cast<std::uint8_t>(line.front()) == kLineFeed) line.remove_prefix(1);
  return std::none_of(line.begin(), line.end(), [](char c) {
    const auto byte = static_cast<std::uint8_t>(c);
    return byte == kCarriageReturn || byte == kLineFeed || byte == kEndOfFile;
  });
}

bool IsTokenText(std::string_view token) {
  return token.size() <= kMaxTokenBytes &&
         std::all_of(token.begin(), token.end(), [](char c) { return static_cast<std::uint8_t>(c) > kBlank; });
}

// The only error a readable file can give is text where a number was asked for.
bool KnownError(int error) { return error == 0 || error == pc::runtime_error::kInvalidNumericFormat; }

void MixedReads(pc::Dos& dos, Choices& choices) {
  pc::TextFile file(dos, kFileName, kReadChunks[choices.Below(std::size(kReadChunks))]);
  Require(file.Reset() == 0);
  int last_line = file.LineNumber();
  for (int n = 0; n < kMaxOperations && !file.Eof(); ++n) {
    const bool error_before = file.Error() != 0;
    switch (static_cast<Operation>(choices.Below(static_cast<std::size_t>(Operation::kCount)))) {
      case Operation::kReadLine: {
        const std::size_t capacity = kLineCapacities[choices.Below(std::size(kLineCapacities))];
        pc::ShortString line;
        file.ReadLine(line, capacity);
        Require(line.size() <= capacity && IsLineText(line));
        break;
      }
      case Operation::kReadToken: {
        std::string token;
        const bool found = file.ReadToken(token);
        Require(found ? !token.empty() && IsTokenText(token) : token.empty());
        if (found) Require(file.TokenLine() == file.LineNumber());
        break;
      }
      case Operation::kReadInteger:
        if (file.ReadInteger() != 0) Require(file.Error() == 0);
        break;
      case Operation::kReadChar:
        (void)file.ReadChar();
        break;
      case Operation::kSkipLine:
        file.SkipLine();
        break;
      case Operation::kEof: {
        const bool first = file.Eof();
        Require(file.Eof() == first);
        break;
      }
      case Operation::kCount:
        break;
    }
    Require(KnownError(file.Error()));
    if (!error_before && file.Error() != 0 && choices.Below(2) == 0) (void)file.TakeError();
    Require(file.LineNumber() >= last_line);
    last_line = file.LineNumber();
  }
  if (file.Eof() && file.Error() == 0) {
    // The end stays the end, whatever is asked of it next.
    Require(file.ReadChar() == kEndOfFile);
    std::string token;
    Require(!file.ReadToken(token) && token.empty());
    Require(file.ReadInteger() == 0);
    pc::ShortString line;
    file.ReadLine(line);
    Require(line.empty() && file.Eof() && file.Error() == 0);
  }
  file.Close();
  Require(KnownError(file.TakeError()));
}

// Records of `record_lines` lines read line by line, each cut to its field's capacity: the
// records of the post store's reader.
void RecordsAgree(pc::Dos& dos, std::string_view bytes, std::size_t read_chunk, int record_lines) {
  const std::vector<wall::PostRecord> expected = wall::ParsePostRecords(bytes, record_lines);
  pc::TextFile file(dos, kFileName, read_chunk);
  Require(file.Reset() == 0);
  std::size_t count = 0;
  while (!file.Eof()) {
    wall::PostRecord record;
    file.ReadLine(record.Author, wall::kAuthorCapacity);
    file.ReadLine(record.Line1, wall::kLineCapacity);
    file.ReadLine(record.Line2, wall::kLineCapacity);
    if (record_lines == wall::kInterBbsRecordLines) file.ReadLine(record.Origin, wall::kLineCapacity);
    Require(count < expected.size());
    const wall::PostRecord& other = expected[count];
    Require(record.Author == other.Author && record.Line1 == other.Line1 && record.Line2 == other.Line2 &&
            record.Origin == other.Origin);
    ++count;
  }
  Require(count == expected.size());
  file.Close();
  Require(file.TakeError() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  fuzzing::WriteFile(kFileName, bytes);

  host::FakeHost host;
  pc::PcSettings settings;
  settings.working_directory = fuzzing::ScratchFolder().string();
  pc::Pc machine(host, std::move(settings));

  Choices choices(data[0]);
  MixedReads(machine.dos, choices);
  for (const int record_lines : {wall::kNormalRecordLines, wall::kInterBbsRecordLines}) {
    RecordsAgree(machine.dos, bytes, kReadChunks[choices.Below(std::size(kReadChunks))], record_lines);
  }
  return 0;
}
