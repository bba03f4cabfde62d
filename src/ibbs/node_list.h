// The node list NODE.DAT, kept by the sysop in the door's directory: this system's own
// FidoNet address on line 1, and on every further line the address of another system that
// is sent each new post, zone:net/node in decimal (9:870/12).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/door.h"
#include "ibbs/sysop_notice.h"
#include "pc/short_string.h"

namespace ibbs {

using pc::ShortString;

inline constexpr const char* kNodeListFileName = "NODE.DAT";
// Lines the list holds, the own address included: at most 49 other systems.
inline constexpr std::int16_t kNodeListCapacity = 50;

struct NodeList {
  // The lines in file order, without line ends; Lines[0] is line 1, the own address.
  std::array<ShortString, kNodeListCapacity> Lines{};
  // Lines held, 0 to 50.
  std::int16_t Count = 0;

  // Line 1 as written; empty for an empty list.
  std::string_view OwnAddress() const { return Count > 0 ? Lines[0].view() : std::string_view(); }
};

// A node line taken apart. The zone is only ever copied as text, exactly as written.
struct NodeAddress {
  ShortString ZoneText;
  std::int16_t Net = 0;
  std::int16_t Node = 0;
};

// A net or node number written as text: leading blanks skipped, an optional "+" or "-",
// then decimal digits to the end of the text. Nothing for any other text (empty, a trailing
// blank, a point number, a comment) and for a number outside -32768..32767.
std::optional<std::int16_t> ConvertNodeNumber(std::string_view text);

// Takes a node line apart: the zone text runs from the first character (which always
// belongs to it) up to the first ':' after it, the net text from there to the next '/', the
// node text to the end. A net or node text that does not convert gives 0, as does a part
// that is missing (no ':' or no '/'); nothing is reported.
NodeAddress ParseNodeAddress(std::string_view line);

// The address of a node line as one text to compare by, zone:net/node in plain decimal
// (9:0870/012 gives 9:870/12); empty for a line that is no address.
std::string AddressKey(std::string_view line);
// The address at the end of an origin line, "*Origin: BBS name 9:870/12" or FidoNet's
// " * Origin: BBS name (9:870/12)", as AddressKey gives it; empty when it ends in none.
std::string OriginAddressKey(std::string_view origin);

enum class NodeLineKind {
  kAddress,       // zone in decimal digits, ':', a net and '/', a node that convert
  kBlank,         // empty, or blanks and tabs only
  kNotAnAddress,  // anything else: it cannot be sent to
};
NodeLineKind ClassifyNodeLine(std::string_view line);

// Why a node list cannot be used, found as it is read.
enum class NodeListProblem {
  kNone,
  kNotAnAddress,  // a line (the own address, when another system follows) is no address
  kTooManyNodes,  // more than 49 other systems
  kLineTooLong,   // a line longer than 255 characters, which no field could hold whole
};

// Takes the lines of NODE.DAT one after another (Add, then Finish) into a list. Blank lines
// after line 1 name no system and are passed over; line 1 is kept as written, since it is
// the own address of every post's origin line, and must be an address only when a message
// is to be sent from it (another system follows). The first problem stops the reading.
class NodeListReader {
 public:
  explicit NodeListReader(NodeList& list) : list_(list) { list_ = NodeList{}; }
  // Takes the next line of the file (whole, or at least its first 256 bytes, so that a line
  // too long is told); false once there is a problem.
  bool Add(std::string_view line);
  // Ends the file; the problem, if any.
  NodeListProblem Finish();
  // The file's line (1-based) that the problem is on.
  int ProblemLine() const { return problem_line_; }

 private:
  NodeList& list_;
  int file_line_ = 0;
  int problem_line_ = 0;
  NodeListProblem problem_ = NodeListProblem::kNone;
};

// The sysop's messages for the problems; `line` is the file's line number.
std::string NodeListProblemMessage(NodeListProblem problem, int line);

// Reads NODE.DAT from the current directory into the list (called once, in InterBBS mode).
// A file that cannot be opened, or one with a problem, is told to the sysop and the caller
// and ends the program with exit code 1 (TellSysopAndEnd, with the pause chosen). A read
// error ends it with a run-time error.
void LoadNodeList(door::Door& door, NodeList& list, SetupErrorPause pause = SetupErrorPause::kPause);

}  // namespace ibbs
