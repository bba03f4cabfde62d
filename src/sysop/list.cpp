#include "sysop/list.h"

#include <cstddef>
#include <cstdint>

#include "host/line/utf8_line.h"
#include "host/terminal/cp437.h"
#include "pc/dos.h"
#include "posts/post_records.h"
#include "posts/post_store.h"
#include "posts/wall_fit.h"
#include "sysop/wall_command.h"

namespace wall {

std::string ListText(std::string_view cp437, bool utf8) { return host::Cp437ForTerminal(cp437, utf8); }

void ListPosts(Wall& wall, std::string& output) {
  const bool utf8 = host::LocaleIsUtf8(wall.door.pc.settings.environment);
  ModeFitCheck fit(wall.InterBbsMode);
  std::string text;
  const bool opened = ForEachPost(wall.door.pc, RecordLines(wall.InterBbsMode), [&](std::size_t number, const PostRecord& post) {
    fit.Take(number, post);
    const std::string indent(std::to_string(number).size() + 1, ' ');
    text += std::to_string(number) + " From: " + ListText(post.Author.view(), utf8) + "\n";
    text += indent + ListText(post.Line1.view(), utf8) + "\n";
    text += indent + ListText(post.Line2.view(), utf8) + "\n";
    if (wall.InterBbsMode) text += indent + ListText(post.Origin.view(), utf8) + "\n";
  });
  if (!opened) {
    pc::PathState file;
    wall.door.pc.dos.Examine(kPostFileName, file);
    RefuseCommand(wall.door, file.kind == pc::PathKind::kMissing
                                 ? "there is no wall here: " + file.host_path + " does not exist (run --list in the door's folder)"
                                 : "cannot read the wall " + file.host_path);
  }
  if (!fit.Fits()) RefuseCommand(wall.door, MisfitReason(wall.InterBbsMode, fit.FirstMisfit()));
  output = std::move(text);
}

}  // namespace wall
