// SFDOORS.DAT, the drop file of Spitfire.
#include "door/drop_file_frame.h"
#include "door/drop_files.h"

namespace door {

namespace {

constexpr TextDropFile kSfdoors{
    .presence_name = "sfdoors.dat",
    .open_name = "sfdoors.dat",
    .not_found_suffix = "SFDOORS.DAT not found!",
    .open_error_suffix = "SFDOORS.DAT!",
    .read_error_prefix = " ERROR reading from file: ",
    .read_error_suffix = "SFDOORS.DAT!",
};

constexpr DropLine kSfdoorsLines[] = {
    {2, [](DropLineReader& in, DoorSession& s) { s.UserName = in.Text(); }},
    {5, [](DropLineReader& in, DoorSession& s) { s.BaudRate = in.Number(); }},
    // A plain port number; port 0 is a local session whatever the speed said.
    {6,
     [](DropLineReader& in, DoorSession& s) {
       s.ComPort = static_cast<std::int16_t>(in.Number());
       // The speed was stored by the row before, so it is cleared afterwards: 38400 with port 0
       // ends as 0.
       if (s.ComPort == 0) s.BaudRate = 0;
     }},
    {7, [](DropLineReader& in, DoorSession& s) { s.TimeAllowed = ClampedMinutesLeft(in.Number()); }},
    {10, [](DropLineReader& in, DoorSession& s) { s.Graphics = in.String().view() == "TRUE"; }},
    {11, [](DropLineReader& in, DoorSession& s) { s.SecurityLevel = static_cast<std::int16_t>(in.Number()); }},
    {24, [](DropLineReader& in, DoorSession&) { in.Number(); }},
};

}  // namespace

void ReadSfdoors(Door& door) { ReadTextDropFile(door, kSfdoors, kSfdoorsLines); }

}  // namespace door
