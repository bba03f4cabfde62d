// DORINFO1.DEF, the drop file of RBBS-PC.
#include "door/drop_file_frame.h"
#include "door/drop_files.h"

namespace door {

namespace {

constexpr TextDropFile kDorinfo{
    .presence_name = "dorinfo1.def",
    .open_name = "dorinfo1.def",
    .not_found_suffix = "DORINFO1.DEF not found!",
    .open_error_suffix = "DORINFO1.DEF!",
    .read_error_prefix = " ERROR reading from file: ",
    .read_error_suffix = "DORINFO1.DEF",
};

constexpr DropLine kDorinfoLines[] = {
    {4, [](DropLineReader& in, DoorSession& s) { s.ComPort = PortFromComText(in.String()); }},
    // "2400 BAUD,N,8,1": the number ends at the blank. COM0 beside a speed is a local
    // session, which packages write for the sysop's own logon.
    {5,
     [](DropLineReader& in, DoorSession& s) {
       s.BaudRate = in.Number();
       if (s.ComPort == 0) s.BaudRate = 0;
     }},
    {7, [](DropLineReader& in, DoorSession& s) { s.UserName = in.Text(); }},
    // The blank stands between the names even when one of them is empty.
    {8, [](DropLineReader& in, DoorSession& s) { s.UserName = s.UserName + " " + in.Text().view(); }},
    {10, [](DropLineReader& in, DoorSession& s) { s.Graphics = in.String().view() == "1"; }},
    {11, [](DropLineReader& in, DoorSession& s) { s.SecurityLevel = static_cast<std::int16_t>(in.Number()); }},
    {12, [](DropLineReader& in, DoorSession& s) { s.TimeAllowed = ClampedMinutesLeft(in.Number()); }},
};

}  // namespace

void ReadDorinfo(Door& door) { ReadTextDropFile(door, kDorinfo, kDorinfoLines); }

}  // namespace door
