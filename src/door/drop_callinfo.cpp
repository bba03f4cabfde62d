// CALLINFO.BBS, the drop file of Wildcat!.
#include <array>

#include "door/drop_file_frame.h"
#include "door/drop_files.h"

namespace door {

namespace {

constexpr TextDropFile kCallinfo{
    .presence_name = "callinfo.bbs",
    .open_name = "callinfo.bbs",
    .not_found_suffix = "CALLINFO.BBS not found!",
    .open_error_suffix = "CALLINFO.BBS!",
    .read_error_prefix = " ERROR reading from file: ",
    .read_error_suffix = "CALLINFO.BBS!",
};

// Line 2 holds a speed code, not a speed. Packages also write 6 for 38400 and 7 for any other
// speed; 7 does not say which, so that remote caller is taken at 115200, and the sysop of such
// a line should lock the port speed (configuration line 5). Other codes leave BaudRate alone,
// which is a local session.
constexpr std::array<std::int32_t, 8> kSpeedOfCode = {2400, 300, 1200, 9600, 19200, 0, 38400, 115200};

constexpr DropLine kCallinfoLines[] = {
    {1, [](DropLineReader& in, DoorSession& s) { s.UserName = in.Text(); }},
    // The whole line must be an integer; anything else (an empty line too) is code 0.
    {2,
     [](DropLineReader& in, DoorSession& s) {
       std::int32_t code = 0;
       if (!pc::ParseInteger(in.String(), code)) code = 0;
       if (code >= 0 && code < static_cast<std::int32_t>(kSpeedOfCode.size())) {
         s.BaudRate = kSpeedOfCode[static_cast<std::size_t>(code)];
       }
     }},
    {4, [](DropLineReader& in, DoorSession& s) { s.SecurityLevel = static_cast<std::int16_t>(in.Number()); }},
    {5, [](DropLineReader& in, DoorSession& s) { s.TimeAllowed = ClampedMinutesLeft(in.Number()); }},
    {6, [](DropLineReader& in, DoorSession& s) { s.Graphics = in.String().view() == "COLOR"; }},
    // COM0 is a local session whatever the speed code said.
    {29,
     [](DropLineReader& in, DoorSession& s) {
       s.ComPort = PortFromComText(in.String());
       if (s.ComPort == 0) s.BaudRate = 0;
     }},
    {35, [](DropLineReader& in, DoorSession&) { in.Number(); }},
};

}  // namespace

void ReadCallinfo(Door& door) { ReadTextDropFile(door, kCallinfo, kCallinfoLines); }

}  // namespace door
