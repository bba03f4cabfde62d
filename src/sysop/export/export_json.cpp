/*
 * Builds the JSON document as one string, piece by piece and without a JSON library, so commas,
 * brackets and quoting are this code's own duty. FormatWallJson takes the posts in the order
 * given; text goes through JsonString, which converts to UTF-8 before it escapes, and arrival
 * times go through JsonTime.
 */
#include "sysop/export/export_json.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "posts/post_origins.h"

namespace wall {

namespace {

// A JSON string of code page 437 text. GlyphText leaves no control character, but every one
// below U+0020 is escaped all the same, as JSON requires.
std::string JsonString(std::string_view cp437) {
  const std::string text = GlyphText(cp437);
  std::string out = "\"";
  // Going byte by byte is enough: each byte of a multi-byte UTF-8 character is 0x80 or above, so
  // none is taken for a quote, a backslash or a control character.
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

// A moment as RFC 3339 text in UTC, or null.
std::string JsonTime(const std::optional<std::int64_t>& utc_s) {
  if (!utc_s.has_value()) return "null";
  std::string text = TimeText(*utc_s);
  // Relies on TimeText putting a space between date and time: "2024-05-01 12:30:00" becomes
  // "2024-05-01T12:30:00Z".
  text[text.find(' ')] = 'T';
  return "\"" + text + "Z\"";
}

}  // namespace

std::string FormatWallJson(const ExportedWall& wall) {
  std::string out = "{\n  \"format\": \"wallnote-wall\",\n  \"version\": 2,\n";
  out += "  \"bbs\": " + JsonString(wall.bbs_name) + ",\n";
  out += "  \"exported\": " + JsonString(wall.exported_at) + ",\n";
  out += std::string("  \"interbbs\": ") + (wall.inter_bbs_mode ? "true" : "false") + ",\n";
  out += "  \"posts\": [";
  for (std::size_t n = 0; n < wall.posts.size(); ++n) {
    const PostRecord& post = wall.posts[n];
    out += n == 0 ? "\n" : ",\n";
    out += "    {\"author\": " + JsonString(post.Author.view()) +
           ", \"lines\": [" + JsonString(post.Line1.view()) + ", " + JsonString(post.Line2.view()) + "]";
    if (wall.inter_bbs_mode) out += ", \"origin\": " + JsonString(post.Origin.view());
    // post_facts may be empty; the default facts then make both fields null.
    const ExportedPostFacts facts = n < wall.post_facts.size() ? wall.post_facts[n] : ExportedPostFacts{};
    out += ", \"reached_at\": " + JsonTime(facts.reached_at);
    out += ", \"origin_address\": " + (facts.origin_address.empty() ? std::string("null") : JsonString(facts.origin_address));
    out += "}";
  }
  out += wall.posts.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

}  // namespace wall
