// TRIBBS.SYS, the drop file of TriBBS.
#include "door/drop_file_frame.h"
#include "door/drop_files.h"

namespace door {

namespace {

// Presence test and opening use separate spellings; both must lead to the same file, or one that
// passes the test could still fail to open.
constexpr TextDropFile kTribbs{
    .presence_name = "tribbs.sys",
    .open_name = "TRIBBS.SYS",
    .not_found_suffix = "TRIBBS.SYS not found!",
    .open_error_suffix = "TRIBBS.SYS!",
    .read_error_prefix = " ERROR reading from file: ",
    .read_error_suffix = "TRIBBS.SYS!",
};

// The port row must stay ahead of the speed row, which looks at ComPort. Only a capital "Y" turns
// Graphics on; "y" leaves it false.
constexpr DropLine kTribbsLines[] = {
    {2, [](DropLineReader& in, DoorSession& s) { s.UserName = in.Text(); }},
    {4, [](DropLineReader& in, DoorSession& s) { s.SecurityLevel = static_cast<std::int16_t>(in.Number()); }},
    {6, [](DropLineReader& in, DoorSession& s) { s.Graphics = in.String().view() == "Y"; }},
    {7, [](DropLineReader& in, DoorSession& s) { s.TimeAllowed = ClampedMinutesLeft(in.Number()); }},
    {11, [](DropLineReader& in, DoorSession& s) { s.NodeNumber = in.Number(); }},
    {12, [](DropLineReader& in, DoorSession& s) { s.ComPort = static_cast<std::int16_t>(in.Number()); }},
    // Port 0 is a local session whatever the speed says.
    {13,
     [](DropLineReader& in, DoorSession& s) {
       // Read even when the port is 0, so a speed that is not an integer fails the read for a
       // local session too.
       s.BaudRate = in.Number();
       if (s.ComPort == 0) s.BaudRate = 0;
     }},
};

}  // namespace

void ReadTribbs(Door& door) { ReadTextDropFile(door, kTribbs, kTribbsLines); }

}  // namespace door
