// The events of a session in the sysop's log (pc::EventLog, WALLNOTE_LOG): the start, the
// posts saved, the packets of the InterBBS exchange, run-time errors and the end. Each writes
// one line; names are those of callers and authors, never what anybody typed beyond them.
#pragma once

#include <string_view>

#include "door/door.h"

namespace door {

// The session has started: the caller, the security level and the line ("COM2" at the
// caller's speed, or "local"). Sets the log's node from the drop file first.
void LogSessionStart(Door& door);
// A post was saved to the wall, by this author.
void LogPostSaved(Door& door, std::string_view author);
// Inbound packets were imported into the wall.
void LogPacketsImported(Door& door, int packet_count);
// A post went out as one packet file to this many other systems.
void LogPacketDistributed(Door& door, std::string_view packet_name, int node_count);
// The program is ending: a run-time error's line when there was one, then the end with its
// reason and the exit code. Run once, by the end-of-program procedure that DoorStartup adds.
void LogSessionEnd(Door& door);

}  // namespace door
