/*
 * Builds the sysop's listing in a local string while it checks each post against the mode. Posts
 * and origins are read together, and the index pairs them. `output` is assigned only after the
 * checks have passed, so a refused command, which ends the program through RefuseCommand, leaves
 * no partial listing.
 */
#include "sysop/list.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/line/utf8_line.h"
#include "host/terminal/cp437.h"
#include "pc/dos.h"
#include "posts/post_origins.h"
#include "posts/post_records.h"
#include "posts/post_store.h"
#include "posts/wall_fit.h"
#include "sysop/wall_command.h"

namespace wall {

std::string ListText(std::string_view cp437, bool utf8) { return host::Cp437ForTerminal(cp437, utf8); }

namespace {

// The line under a post that the record of origins knows: when it came, and for the sysop
// who wrote it here behind the handle, and on which node.
std::string OriginLine(const PostOrigin& origin, bool utf8) {
  std::string line;
  if (origin.arrival == PostArrival::kSavedHere) {
    line = "Saved here " + ReachedLocalText(origin);
    // The caller's name is added only when it differs from the handle, so a post signed with the
    // caller's own name does not show it twice.
    if (!origin.caller_name.empty() && origin.caller_name != origin.handle) {
      line += " by " + ListText(origin.caller_name, utf8);
    }
    if (!origin.node.empty()) line += " on node " + ListText(origin.node, utf8);
  } else {
    line = "Imported " + ReachedLocalText(origin);
    if (!origin.origin_address.empty()) line += " from " + ListText(origin.origin_address, utf8);
  }
  return line;
}

}  // namespace

void ListPosts(Wall& wall, std::string& output) {
  const bool utf8 = host::LocaleIsUtf8(wall.door.pc.settings.environment);
  const int record_lines = RecordLines(wall.InterBbsMode);
  ModeFitCheck fit(wall.InterBbsMode);
  std::string text;
  std::vector<PostRecord> posts;
  std::vector<std::optional<PostOrigin>> origins;
  PostOriginsReading reading = PostOriginsReading::kRead;
  const bool opened = ReadPostsWithOrigins(wall.door.pc, record_lines, posts, origins, reading);
  for (std::size_t n = 0; n < posts.size(); ++n) {
    const PostRecord& post = posts[n];
    const std::size_t number = n + 1;
    fit.Take(number, post);
    // Lines up the following lines with "From:": one space for each digit and one for the gap, so
    // post 12 gets three.
    const std::string indent(std::to_string(number).size() + 1, ' ');
    text += std::to_string(number) + " From: " + ListText(post.Author.view(), utf8) + "\n";
    text += indent + ListText(post.Line1.view(), utf8) + "\n";
    text += indent + ListText(post.Line2.view(), utf8) + "\n";
    if (wall.InterBbsMode) text += indent + ListText(post.Origin.view(), utf8) + "\n";
    // Needs an entry in `origins` for each post, empty where nothing is known; the index is not
    // checked.
    if (origins[n].has_value()) text += indent + OriginLine(*origins[n], utf8) + "\n";
  }
  // Trouble with the record of origins only adds a note at the end; the posts themselves are still
  // listed.
  if (reading == PostOriginsReading::kDamaged) {
    text += std::string(kPostOriginsFileName) + " is damaged: no post shows when it came (the next change starts it anew)\n";
  } else if (reading == PostOriginsReading::kNewer) {
    text += std::string(kPostOriginsFileName) + " was written by a later version: no post shows when it came\n";
  }
  if (!opened) {
    // Examined only to choose the message: a missing file suggests the wrong folder, any other
    // state means the wall could not be read.
    pc::PathState file;
    wall.door.pc.dos.Examine(kPostFileName, file);
    RefuseCommand(wall.door, file.kind == pc::PathKind::kMissing
                                 ? "there is no wall here: " + file.host_path + " does not exist (run --list in the door's folder)"
                                 : "cannot read the wall " + file.host_path);
  }
  // Comes after the check for an unopened wall, so that a file that could not be read is reported
  // as such and not as a misfit.
  if (!fit.Fits()) RefuseCommand(wall.door, MisfitReason(wall.InterBbsMode, fit.FirstMisfit()));
  output = std::move(text);
}

}  // namespace wall
