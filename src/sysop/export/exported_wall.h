// The wall as the export formats take it: the posts a session shows (the newest, oldest
// first), the mode, the configured colours and the BBS's name, all text in code page 437.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wall/wall.h"

namespace wall {

// What the wall's own record knows of a post; a post without a record has no date.
struct ExportedPostFacts {
  std::optional<std::int64_t> reached_at;  // seconds since 1970 UTC when it reached this wall
  std::string origin_address;              // the system it came from, "" when not known
};

struct ExportedWall {
  std::string bbs_name;     // configuration line 3
  std::string exported_at;  // local time, YYYY-MM-DDTHH:MM:SS
  bool inter_bbs_mode = false;
  // Configuration lines 10-13, foregrounds on black as the door sets them.
  int box_color = 0;
  int from_label_color = 0;
  int author_color = 0;
  int message_color = 0;
  std::vector<PostRecord> posts;
  std::vector<ExportedPostFacts> post_facts;  // one for each of posts, or empty when none is known
};

// The UTF-8 text of code page 437 bytes, every byte as the glyph a PC screen shows for it
// (the control range included), so no byte of a post acts as a control character.
std::string GlyphText(std::string_view cp437);

}  // namespace wall
