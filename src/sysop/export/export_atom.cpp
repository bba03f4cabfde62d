/*
 * Builds the feed as one string from the gathered wall. The ids are worked out first, in a pass
 * from the oldest post to the newest, and the entries are then written in the opposite order using
 * those ids. Ids come only from the wall's content, with no clock or random source, which keeps
 * them equal from one export to the next. Any change to how a name is put together gives every
 * post a new id, and feed readers would show them all as new.
 */
#include "sysop/export/export_atom.h"

#include <uuid/uuid.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

namespace wall {

namespace {

// The namespace of the wall's name-based ids, Wallnote's own.
constexpr uuid_t kIdNamespace = {0x6d, 0xe6, 0xf8, 0x6a, 0xd6, 0x0d, 0x4a, 0x4b,
                                 0x9b, 0x75, 0x89, 0x30, 0xa5, 0xe8, 0x40, 0x11};
// Keeps neighbouring parts apart: without it the lines "ab" and "c" would give the same name as
// "a" and "bc".
constexpr char kSeparator = '\0';  // cannot stand in a post's line

// The same name always gives the same id, as it is a SHA-1 hash of namespace and name. The size is
// passed along, so the zero bytes inside the name are hashed too and do not end it.
std::string NameBasedId(const std::string& name) {
  uuid_t id;
  uuid_generate_sha1(id, kIdNamespace, name.data(), name.size());
  // A UUID's text has 36 characters, and the terminating zero makes 37.
  char text[37];
  uuid_unparse_lower(id, text);
  return std::string("urn:uuid:") + text;
}

// Serves as the feed's own name and as the start of each post's, so the same post on another BBS's
// wall or in the other mode gets a different id.
std::string FeedName(const ExportedWall& wall) {
  return std::string(wall.inter_bbs_mode ? "interbbs" : "local") + kSeparator + wall.bbs_name;
}

// What tells a post from every other: its text and, when known, its date.
std::string PostName(const ExportedWall& wall, std::size_t n) {
  const PostRecord& post = wall.posts[n];
  std::string name = FeedName(wall);
  for (const std::string_view part : {post.Author.view(), post.Line1.view(), post.Line2.view()}) {
    name += kSeparator;
    name += part;
  }
  if (wall.inter_bbs_mode) name += kSeparator + std::string(post.Origin.view());
  const std::optional<std::int64_t> reached_at = PostReachedAt(wall, n);
  name += kSeparator + (reached_at ? std::to_string(*reached_at) : std::string("undated"));
  return name;
}

// The id of every post: its name, and its place among the posts of the same name.
std::vector<std::string> EntryIds(const ExportedWall& wall) {
  std::map<std::string, int> seen;
  std::vector<std::string> ids;
  for (std::size_t n = 0; n < wall.posts.size(); ++n) {
    std::string name = PostName(wall, n);
    // A name not seen before starts at 0 and is counted up after reading: the first of two equal
    // posts gets place 0, the second 1.
    const int place = seen[name]++;
    ids.push_back(NameBasedId(name + kSeparator + std::to_string(place)));
  }
  return ids;
}

// The feed's last change: the wall file's, or a later date of a post; the start of 1970 for
// a wall that has neither.
std::int64_t FeedUpdated(const ExportedWall& wall) {
  std::int64_t updated = wall.changed_at.value_or(0);
  // An undated post counts as 0, so it cannot move the date forward.
  for (std::size_t n = 0; n < wall.posts.size(); ++n) updated = std::max(updated, PostReachedAt(wall, n).value_or(0));
  return updated;
}

// Escapes nothing, so text from a post or the BBS's name must go through MarkupText before it
// comes here.
std::string Element(std::string_view name, const std::string& text) {
  return "<" + std::string(name) + ">" + text + "</" + std::string(name) + ">";
}

std::string Entry(const ExportedWall& wall, std::size_t n, const std::string& id, const std::string& feed_updated) {
  const PostRecord& post = wall.posts[n];
  const std::optional<std::int64_t> reached_at = PostReachedAt(wall, n);
  std::string content = MarkupText(post.Line1.view()) + "\n" + MarkupText(post.Line2.view());
  if (wall.inter_bbs_mode) content += "\n" + MarkupText(post.Origin.view());
  std::string out = "  <entry>\n    " + Element("id", id) + "\n";
  const std::string_view title = post.Line1.view().empty() ? post.Line2.view() : post.Line1.view();
  out += "    <title type=\"text\">" + MarkupText(title) + "</title>\n";
  // Atom requires an updated date in every entry, so an undated post takes the feed's; published
  // is optional and is left out for it.
  out += "    " + Element("updated", reached_at ? UtcTimeText(*reached_at) : feed_updated) + "\n";
  if (reached_at) out += "    " + Element("published", UtcTimeText(*reached_at)) + "\n";
  out += "    <author>" + Element("name", MarkupText(post.Author.view())) + "</author>\n";
  out += "    <content type=\"text\">" + content + "</content>\n  </entry>\n";
  return out;
}

}  // namespace

std::string FormatWallAtom(const ExportedWall& wall) {
  const std::string updated = UtcTimeText(FeedUpdated(wall));
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n";
  out += "  " + Element("id", NameBasedId(FeedName(wall))) + "\n";
  out += "  <title type=\"text\">" + MarkupText(wall.bbs_name) + " - " + std::string(WallName(wall)) + "</title>\n";
  out += "  " + Element("updated", updated) + "\n";
  out += "  <generator>Wallnote</generator>\n";
  const std::vector<std::string> ids = EntryIds(wall);
  // Counts down without going below zero in an unsigned type: three posts give 2, 1, 0, and an
  // empty wall gives no entry.
  for (std::size_t n = wall.posts.size(); n-- > 0;) out += Entry(wall, n, ids[n], updated);
  out += "</feed>\n";
  return out;
}

}  // namespace wall
