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
  // When wnote.dat last changed, seconds since 1970 UTC; none when there is no wall file.
  std::optional<std::int64_t> changed_at;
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

// The glyph text of code page 437 bytes with the characters that mean something in HTML and
// XML (& < > " ') as character references: text that is only ever text, in both.
std::string MarkupText(std::string_view cp437);

// The wall's own name, as the headings of the page and the feed give it.
std::string_view WallName(const ExportedWall& wall);

// When post `n` reached the wall, as the record knows it; none when it does not.
std::optional<std::int64_t> PostReachedAt(const ExportedWall& wall, std::size_t n);
// Seconds since 1970 UTC as RFC 3339 text: YYYY-MM-DDTHH:MM:SSZ.
std::string UtcTimeText(std::int64_t seconds);

}  // namespace wall
