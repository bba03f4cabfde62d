// Any byte stream through the ECMA-48 tokenizer. Fed whole and in pieces of the sizes the
// first byte picks, it gives the same tokens; kept parameters and intermediates stay within
// their buffers and hold only the bytes of their class; every final byte is in its range;
// strings open and close in turn; and after Abandon nothing is left in a sequence.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/terminal/ecma48_tokenizer.h"
#include "scratch_folder.h"

namespace {

using fuzzing::Require;

bool AllIn(std::string_view bytes, unsigned first, unsigned last) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < first || byte > last) return false;
  }
  return true;
}

class CheckingListener final : public host::Ecma48Listener {
 public:
  std::string log;
  void Text(std::uint8_t byte) override {
    Require(!in_string_ && (byte >= 0x20 && byte != 0x7F));
    log += 't';
    log.push_back(static_cast<char>(byte));
  }
  void Control(std::uint8_t byte) override {
    Require(!in_string_ && (byte < 0x20 || byte == 0x7F));
    log += 'c';
    log.push_back(static_cast<char>(byte));
  }
  void Escape(const host::Ecma48Sequence& s) override {
    Require(!in_string_ && s.parameters.empty() && s.final_byte >= 0x30 && s.final_byte <= 0x7E);
    Sequence('e', s);
  }
  void SingleShift(std::uint8_t shift, std::uint8_t byte) override {
    Require(!in_string_ && (shift == 'N' || shift == 'O') && byte >= 0x20 && byte < 0x7F);
    log += 's';
    log.push_back(static_cast<char>(byte));
  }
  void Csi(const host::Ecma48Sequence& s) override {
    Require(!in_string_ && s.final_byte >= 0x40 && s.final_byte <= 0x7E);
    Sequence('C', s);
  }
  void StringStart(std::uint8_t) override {
    Require(!in_string_);
    in_string_ = true;
    log += '{';
  }
  void StringByte(std::uint8_t byte) override {
    Require(in_string_);
    log.push_back(static_cast<char>(byte));
  }
  void StringEnd() override {
    Require(in_string_);
    in_string_ = false;
    log += '}';
  }
  void Broken() override {
    Require(!in_string_);
    log += 'b';
  }

 private:
  void Sequence(char kind, const host::Ecma48Sequence& s) {
    Require(s.parameters.size() <= host::Ecma48Tokenizer::kMostParameterBytes);
    Require(s.intermediates.size() <= host::Ecma48Tokenizer::kMostIntermediateBytes);
    Require(AllIn(s.parameters, 0x30, 0x3F) && AllIn(s.intermediates, 0x20, 0x2F));
    log += kind;
    log += s.parameters;
    log += '|';
    log += s.intermediates;
    log.push_back(static_cast<char>(s.final_byte));
    log += s.malformed ? '!' : '.';
  }
  bool in_string_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 17;
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);

  host::Ecma48Tokenizer whole;
  CheckingListener whole_log;
  whole.Feed(stream, whole_log);
  whole.Abandon(whole_log);
  Require(!whole.InSequence());

  host::Ecma48Tokenizer pieces;
  CheckingListener pieces_log;
  for (std::size_t at = 0; at < stream.size(); at += piece) pieces.Feed(stream.substr(at, piece), pieces_log);
  pieces.Abandon(pieces_log);
  Require(pieces_log.log == whole_log.log);
  return 0;
}
