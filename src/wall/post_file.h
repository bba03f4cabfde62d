// The session's changes of the post file: a caller's post, the oldest post dropped, the
// inbound packets imported.
#pragma once

#include <cstddef>
#include <string_view>

#include "posts/post_origins.h"
#include "wall/wall.h"

namespace wall {

// Appends one record to the post file (origin only in InterBBS mode); control bytes of the
// new fields are not written. Creates the file when it is missing.
void AppendPost(Wall& wall, std::string_view author, std::string_view line1, std::string_view line2,
                std::string_view origin);
// What the record of origins keeps of a post saved here now: the time, this system's address
// in InterBBS mode, the caller's name from the drop file, the author it went out under and
// the node (none when the drop file names none).
PostOrigin SavedHereOrigin(Wall& wall, const PostRecord& post);
// What it keeps of a post imported now: the time and the address its origin line ends in.
PostOrigin ImportedOrigin(pc::Pc& pc, const PostRecord& post);

// Rewrites the post file, as it stands on disk, without its oldest record; the records kept
// are written byte for byte, cut to their fields' capacities.
void TrimOldestPost(Wall& wall);
// InterBBS mode: moves the inbound packets into the post file (ibbs::ImportPackets), each
// post appended and its packet deleted in one step (AppendPostsConsuming). A packet taken
// before (the same name, the same lines: the record of received posts, wnote.rcv, keeps them
// 30 days) is deleted without its post and logged; each post taken goes into the record,
// with when it arrived. When posts came in, the wall is then brought back to MaxPosts posts, its oldest dropped, so that a wall
// fed by other systems does not grow without end. Returns the posts imported.
std::size_t ImportInboundPackets(Wall& wall);

}  // namespace wall
