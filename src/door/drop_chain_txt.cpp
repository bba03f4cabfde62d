// CHAIN.TXT, the drop file of WWIV.
#include <string>
#include <string_view>

#include "door/drop_file_frame.h"
#include "door/drop_files.h"
#include "host/time_units.h"

namespace door {

namespace {

using host::kSecondsPerMinute;
constexpr std::string_view kLocalSpeedText = "KB";  // WWIV's speed line for a local session

constexpr TextDropFile kChainTxt{
    .presence_name = "CHAIN.TXT",
    .open_name = "CHAIN.TXT",
    .not_found_suffix = "CHAIN.TXT not found!",
    .open_error_suffix = "CHAIN.TXT!",
    .read_error_prefix = " ERROR reading from file: ",
    .read_error_suffix = "CHAIN.TXT!",
};

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The seconds left: a whole integer, or as WWIV writes it a decimal such as 3575.00, of which
// the whole seconds count (toward zero). Anything else fails the read.
std::int32_t ReadSecondsLeft(DropLineReader& in) {
  const std::string text = in.NumberText();
  std::int32_t seconds = 0;
  if (text.empty() || pc::ParseInteger(text, seconds)) return seconds;
  const std::size_t point = text.find('.');
  if (point == std::string::npos) {
    in.Fail();
    return 0;
  }
  const std::string_view whole = std::string_view(text).substr(0, point);
  const std::string_view fraction = std::string_view(text).substr(point + 1);
  const bool has_sign = !whole.empty() && (whole[0] == '+' || whole[0] == '-');
  if (!AllDigits(whole.substr(has_sign ? 1 : 0)) || !AllDigits(fraction) || !pc::ParseInteger(whole, seconds)) {
    in.Fail();
    return 0;
  }
  return seconds;
}

bool IsLocalSpeedText(std::string_view text) { return pc::UpperAscii(text) == kLocalSpeedText; }

constexpr DropLine kChainTxtLines[] = {
    {3, [](DropLineReader& in, DoorSession& s) { s.UserName = in.Text(); }},
    {11, [](DropLineReader& in, DoorSession& s) { s.SecurityLevel = static_cast<std::int16_t>(in.Number()); }},
    {14, [](DropLineReader& in, DoorSession& s) { s.Graphics = in.String().view() == "1"; }},
    // Divided on the full number before the minutes are stored in 16 bits.
    {16,
     [](DropLineReader& in, DoorSession& s) { s.TimeAllowed = ClampedMinutesLeft(ReadSecondsLeft(in) / kSecondsPerMinute); }},
    {20,
     [](DropLineReader& in, DoorSession& s) {
       const std::string text = in.NumberText();
       std::int32_t speed = 0;
       if (!text.empty() && !IsLocalSpeedText(text) && !pc::ParseInteger(text, speed)) in.Fail();
       s.BaudRate = speed;
     }},
    // Port 0 is a local session whatever the speed said.
    {21,
     [](DropLineReader& in, DoorSession& s) {
       s.ComPort = static_cast<std::int16_t>(in.Number());
       if (s.ComPort == 0) s.BaudRate = 0;
     }},
};

}  // namespace

void ReadChainTxt(Door& door) { ReadTextDropFile(door, kChainTxt, kChainTxtLines); }

}  // namespace door
