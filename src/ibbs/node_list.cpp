/*
 * Turns the text of NODE.DAT into a checked list of addresses, and gives other code the same
 * address rules for single lines. One splitter and one number conversion lie under parsing,
 * classifying and comparing, so a change to either shifts all three. Parsing is lenient and puts 0
 * for what it cannot convert; classifying is strict and decides whether a line is usable, so it
 * has to come first where that matters. Loading feeds the lines one by one to a reader that keeps
 * the first problem it meets, and ends the program if there is one.
 */
#include "ibbs/node_list.h"

#include <limits>
#include <string>

#include "ibbs/sysop_notice.h"
#include "ibbs/text_lines.h"
#include "pc/pc.h"
#include "pc/runtime.h"

namespace ibbs {

namespace {

constexpr char kZoneEnd = ':';
constexpr char kNetEnd = '/';
// 32768 and not 32767, because the digits are collected before the sign is applied and -32768 has
// to get through.
constexpr std::int32_t kNumberLimit = std::numeric_limits<std::int16_t>::max() + 1;  // past any 16-bit value
constexpr int kBase = 10;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Views into the line that was split, valid only as long as its text is.
struct AddressParts {
  std::string_view zone, net, node;
  bool has_zone_end = false, has_net_end = false;
};

// The search for ":" starts at the second character, so a leading ":" stays in the zone:
// ":9:870/12" has the zone ":9". The "/" is looked for only after the colon, so one inside the
// zone does not split anything.
AddressParts SplitAddress(std::string_view line) {
  AddressParts parts;
  const std::size_t colon = line.empty() ? std::string_view::npos : line.find(kZoneEnd, 1);
  if (colon == std::string_view::npos) {
    parts.zone = line;
    return parts;
  }
  parts.has_zone_end = true;
  parts.zone = line.substr(0, colon);
  const std::string_view rest = line.substr(colon + 1);
  const std::size_t slash = rest.find(kNetEnd);
  if (slash == std::string_view::npos) {
    parts.net = rest;
    return parts;
  }
  parts.has_net_end = true;
  parts.net = rest.substr(0, slash);
  parts.node = rest.substr(slash + 1);
  return parts;
}

}  // namespace

std::optional<std::int16_t> ConvertNodeNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  bool negative = false;
  // Steps past the sign while testing it; one sign at most is taken, and a second one fails as a
  // non-digit below.
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  // Nothing is left to convert: the text was empty, all blanks or a sign alone.
  if (at == text.size()) return std::nullopt;
  std::int32_t value = 0;
  for (; at < text.size(); ++at) {
    if (!IsDigit(text[at])) return std::nullopt;
    value = value * kBase + (text[at] - '0');
    // Tested at each digit, so the value never exceeds 32768 * 10 + 9 before it is refused, and a
    // long row of digits cannot overflow it.
    if (value > kNumberLimit) return std::nullopt;
  }
  if (negative) value = -value;
  // Decides the one case the loop lets through: "-32768" is in range, "32768" is not.
  if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(value);
}

NodeAddress ParseNodeAddress(std::string_view line) {
  const AddressParts parts = SplitAddress(line);
  NodeAddress address;
  address.ZoneText = parts.zone;
  // 0 may be a real number or a failed conversion, and the result does not tell which;
  // ClassifyNodeLine does.
  address.Net = ConvertNodeNumber(parts.net).value_or(0);
  address.Node = ConvertNodeNumber(parts.node).value_or(0);
  return address;
}

NodeLineKind ClassifyNodeLine(std::string_view line) {
  // Stays true for an empty line, which therefore counts as blank.
  bool blank = true;
  for (const char c : line) blank = blank && IsBlank(c);
  if (blank) return NodeLineKind::kBlank;
  const AddressParts parts = SplitAddress(line);
  // The zone is held to digits alone, while net and node may have leading blanks or a sign, as
  // ConvertNodeNumber allows. "9:870/12.1" is no address, because the "." stops the node's
  // conversion.
  bool zone_digits = !parts.zone.empty();
  for (const char c : parts.zone) zone_digits = zone_digits && IsDigit(c);
  const bool complete = parts.has_zone_end && parts.has_net_end && zone_digits &&
                        ConvertNodeNumber(parts.net).has_value() && ConvertNodeNumber(parts.node).has_value();
  return complete ? NodeLineKind::kAddress : NodeLineKind::kNotAnAddress;
}

std::string AddressKey(std::string_view line) {
  if (ClassifyNodeLine(line) != NodeLineKind::kAddress) return std::string();
  const NodeAddress address = ParseNodeAddress(line);
  // A view into the local address, so it has to be copied into the result before returning. The
  // last digit is kept whatever it is: "009" gives "9" and "00" gives "0".
  std::string_view zone = address.ZoneText.view();
  while (zone.size() > 1 && zone.front() == '0') zone.remove_prefix(1);
  return std::string(zone) + ":" + std::to_string(address.Net) + "/" + std::to_string(address.Node);
}

std::string OriginAddressKey(std::string_view origin) {
  while (!origin.empty() && IsBlank(origin.back())) origin.remove_suffix(1);
  if (!origin.empty() && origin.back() == ')') {
    const std::size_t open = origin.find_last_of('(');
    if (open == std::string_view::npos) return std::string();
    // The length leaves out both brackets and all before them: "x (9:870/12)" has 12 characters
    // with "(" at 2, so 12 - 2 - 2 = 8 are taken.
    return AddressKey(origin.substr(open + 1, origin.size() - open - 2));
  }
  // Without brackets the last word is tried, or the whole text when it has no blank.
  const std::size_t blank = origin.find_last_of(" \t");
  return AddressKey(blank == std::string_view::npos ? origin : origin.substr(blank + 1));
}

bool NodeListReader::Add(std::string_view line) {
  if (problem_ != NodeListProblem::kNone) return false;
  // Counts blank lines too, so that a problem is reported on the line number an editor would show,
  // not on the index in the list.
  ++file_line_;
  const auto fail = [&](NodeListProblem problem) {
    problem_ = problem;
    problem_line_ = file_line_;
    return false;
  };
  // Cut to 255, it would be another line than the sysop wrote: node 0, or a cut origin.
  if (line.size() > ShortString::kCapacity) return fail(NodeListProblem::kLineTooLong);
  const NodeLineKind kind = ClassifyNodeLine(line);
  if (list_.Count == 0) {
    list_.Lines[0] = line;
    list_.Count = 1;
    return true;
  }
  if (kind == NodeLineKind::kBlank) return true;
  if (kind != NodeLineKind::kAddress) return fail(NodeListProblem::kNotAnAddress);
  // Comes after the blank test, so blank lines at the end of a full list do no harm. The own
  // address takes one of the 50 places, so the fiftieth other system is the one refused.
  if (list_.Count == kNodeListCapacity) return fail(NodeListProblem::kTooManyNodes);
  list_.Lines[static_cast<std::size_t>(list_.Count)] = line;
  ++list_.Count;
  return true;
}

NodeListProblem NodeListReader::Finish() {
  if (problem_ == NodeListProblem::kNone && list_.Count > 1 &&
      ClassifyNodeLine(list_.Lines[0].view()) != NodeLineKind::kAddress) {
    problem_ = NodeListProblem::kNotAnAddress;
    problem_line_ = 1;
  }
  return problem_;
}

std::string NodeListProblemMessage(NodeListProblem problem, int line) {
  switch (problem) {
    case NodeListProblem::kNone: break;
    case NodeListProblem::kNotAnAddress:
      return "The SysOp's NODE.DAT has no zone:net/node address on line " + std::to_string(line) + "!";
    case NodeListProblem::kTooManyNodes:
      // The own address is taken off: 50 - 1 = 49. The line number is not used for this problem.
      return "The SysOp's NODE.DAT names more than " + std::to_string(kNodeListCapacity - 1) + " other systems!";
    case NodeListProblem::kLineTooLong:
      return "The SysOp's NODE.DAT has a line longer than " + std::to_string(ShortString::kCapacity) + " characters on line " +
             std::to_string(line) + "!";
  }
  return std::string();
}

void LoadNodeList(door::Door& door, NodeList& list, SetupErrorPause pause) {
  pc::Pc& pc = door.pc;
  int handle = -1;
  // Any failure to open, not just a missing file, gets this message.
  if (pc.dos.Open(kNodeListFileName, pc::OpenMode::kRead, handle) != 0) {
    TellSysopAndEnd(door, "The SysOp needs to create the NODE.DAT file for Inter-BBS Support!", pause);
  }
  // Creating the reader empties the list, so nothing from before the call remains in it.
  NodeListReader reader(list);
  // The sysop's own file, read whole; of each line one byte more than a line may hold.
  BoundedLines lines(pc.dos, handle, std::numeric_limits<std::int64_t>::max());
  std::string line;
  // Tested before the next line is fetched, so reading stops at the first problem.
  bool reading = true;
  while (reading && lines.Next(line, ShortString::kCapacity + 1)) reading = reader.Add(line);
  // Asked for after the loop, since a failed read ends it just as the end of the file does. The
  // error is dealt with before Finish, so that a list read only in part is not judged as if it
  // were whole.
  int error = lines.Error();
  const int close_error = pc.dos.Close(handle);
  if (error == 0) error = close_error;
  if (error != 0) pc.runtime.RunError(error, "cannot read NODE.DAT");
  const NodeListProblem problem = reader.Finish();
  if (problem != NodeListProblem::kNone) {
    TellSysopAndEnd(door, NodeListProblemMessage(problem, reader.ProblemLine()), pause);
  }
}

}  // namespace ibbs
