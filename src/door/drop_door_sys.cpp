// DOOR.SYS, the drop file of GAP and of most BBS packages since.
#include "door/drop_file_frame.h"
#include "door/drop_files.h"

namespace door {

namespace {

constexpr TextDropFile kDoorSys{
    .presence_name = "door.sys",
    .open_name = "door.sys",
    .not_found_suffix = "DOOR.SYS not found!",
    .open_error_suffix = "DOOR.SYS!",
    .read_error_prefix = " ERROR: Could not read from file: ",
    .read_error_suffix = "DOOR.SYS",
};

constexpr DropLine kDoorSysLines[] = {
    {1, [](DropLineReader& in, DoorSession& s) { s.ComPort = PortFromComText(in.String()); }},
    // COM0: is a local session; its speed line is not looked at.
    {2,
     [](DropLineReader& in, DoorSession& s) {
       if (s.ComPort != 0) {
         s.BaudRate = in.Number();
       } else {
         in.Skip();
         s.BaudRate = 0;
       }
     }},
    {4, [](DropLineReader& in, DoorSession& s) { s.NodeNumber = in.Number(); }},
    {10, [](DropLineReader& in, DoorSession& s) { s.UserName = in.Text(); }},
    {15, [](DropLineReader& in, DoorSession& s) { s.SecurityLevel = static_cast<std::int16_t>(in.Number()); }},
    {19, [](DropLineReader& in, DoorSession& s) { s.TimeAllowed = ClampedMinutesLeft(in.Number()); }},
    {20, [](DropLineReader& in, DoorSession& s) { s.Graphics = in.String().view() == "GR"; }},
};

}  // namespace

void ReadDoorSys(Door& door) { ReadTextDropFile(door, kDoorSys, kDoorSysLines); }

}  // namespace door
