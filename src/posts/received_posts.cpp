/*
 * Keeps a text record of the posts that came in by packet, so that one arriving again can be
 * recognised. A tag line comes first, then one line of five fields for each post.
 * ReadReceivedPosts loads it, AlreadyReceived looks a post up by hash and packet name,
 * KeptReceivedPosts thins the list, and WriteReceivedPosts replaces the file. Parsing carries on
 * past bad lines and reports them through `damaged`.
 */
#include "posts/received_posts.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "pc/dos.h"
#include "pc/runtime.h"
#include "pc/short_string.h"
#include "posts/post_file_io.h"
#include "posts/post_import_journal.h"
#include "posts/record_fields.h"
#include "posts/record_file.h"

namespace wall {

namespace {

namespace re = pc::runtime_error;

constexpr std::string_view kTag = "Wallnote received posts";
constexpr std::size_t kFields = 5;

// One line of the record, without its line end; false for one that does not read.
bool ParseLine(std::string_view line, ReceivedPost& post) {
  std::vector<std::string_view> fields;
  // Splits off the first four fields; the fifth is whatever remains, so a separator within the
  // author stays part of the name.
  while (fields.size() + 1 < kFields) {
    const std::size_t end = line.find(kRecordFieldSeparator);
    if (end == std::string_view::npos) return false;
    fields.push_back(line.substr(0, end));
    line.remove_prefix(end + 1);
  }
  fields.push_back(line);
  if (fields[2].empty()) return false;
  post.packet = std::string(fields[2]);
  post.sender = std::string(fields[3]);
  post.author = std::string(fields[4]);
  // The post may be partly filled when this is false, so the caller must drop it.
  return ParseNumberField(fields[0], post.received_s) && ParseHashField(fields[1], post.hash);
}

std::string TempPathOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::size_t dot = path.find_last_of('.');
  // A dot counts only in the last part of the path: for "/a.b/wall" the dot belongs to the folder,
  // so the extension is added to the end of the whole path.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  return path.substr(0, dot) + std::string(kReceivedPostsTempExtension);
}

}  // namespace

// The line end after each part keeps "ab", "c" apart from "a", "bc". All four lines go in even
// when the origin is empty, so the hash does not depend on the mode.
std::uint64_t PostLinesHash(std::string_view author, std::string_view line1, std::string_view line2,
                            std::string_view origin) {
  std::string text;
  for (const std::string_view line : {author, line1, line2, origin}) {
    text += line;
    text += kDosLineEnd;
  }
  return AdditionHash(text);
}

// Drops a last extension made only of digits: "west.003" gives "WEST", while "west.pkt" gives
// "WEST.PKT" and "west." keeps its dot.
std::string PacketKeyName(std::string_view file_name) {
  const std::size_t dot = file_name.find_last_of('.');
  if (dot != std::string_view::npos && dot + 1 < file_name.size() &&
      std::all_of(file_name.begin() + static_cast<std::ptrdiff_t>(dot + 1), file_name.end(),
                  [](char c) { return c >= '0' && c <= '9'; })) {
    file_name = file_name.substr(0, dot);
  }
  return pc::UpperAscii(file_name);
}

std::string FormatReceivedPosts(const std::vector<ReceivedPost>& posts) {
  std::string text(kTag);
  text += kDosLineEnd;
  for (const ReceivedPost& post : posts) {
    text += std::to_string(post.received_s);
    for (const std::string& field : {HashField(post.hash), post.packet, post.sender, post.author}) {
      text += kRecordFieldSeparator;
      text += field;
    }
    text += kDosLineEnd;
  }
  return text;
}

std::vector<ReceivedPost> ParseReceivedPosts(std::string_view bytes, bool& damaged) {
  damaged = false;
  std::vector<ReceivedPost> posts;
  // An empty file counts as an empty record, not as a damaged one.
  if (bytes.empty()) return posts;
  bool first = true;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find(kDosLineEnd);
    if (end == std::string_view::npos) {  // cut short
      damaged = true;
      break;
    }
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end + kDosLineEnd.size());
    if (first) {
      first = false;
      if (line == kTag) continue;
      // There is no `continue` here: a first line that is not the tag is still tried as a post, so
      // a lost tag line does not cost the post after it.
      damaged = true;
    }
    ReceivedPost post;
    if (ParseLine(line, post)) {
      posts.push_back(std::move(post));
    } else {
      damaged = true;
    }
  }
  return posts;
}

bool AlreadyReceived(const std::vector<ReceivedPost>& posts, const ReceivedPost& post) {
  return std::any_of(posts.begin(), posts.end(),
                     [&](const ReceivedPost& old) { return old.hash == post.hash && old.packet == post.packet; });
}

// Takes two passes, because a sender's newest post is known only once the whole list has been
// seen. That post stays however old it is, so a sender never drops out entirely. The order of the
// list is kept.
std::vector<ReceivedPost> KeptReceivedPosts(const std::vector<ReceivedPost>& posts, std::int64_t now_s) {
  // The newest post of each sender: the last in the record that is not older than another.
  std::map<std::string, std::size_t> newest;
  for (std::size_t n = 0; n < posts.size(); ++n) {
    const auto found = newest.find(posts[n].sender);
    // With equal times the later entry wins, because of the <=.
    if (found == newest.end() || posts[found->second].received_s <= posts[n].received_s) newest[posts[n].sender] = n;
  }
  std::vector<ReceivedPost> kept;
  for (std::size_t n = 0; n < posts.size(); ++n) {
    // An age of exactly kReceivedKeepSeconds is still recent, and so is a time ahead of the clock,
    // whose age is negative.
    const bool recent = now_s - posts[n].received_s <= kReceivedKeepSeconds;
    if (recent || newest[posts[n].sender] == n) kept.push_back(posts[n]);
  }
  return kept;
}

std::vector<ReceivedPost> ReadReceivedPosts(pc::Pc& pc, const std::string& path, bool& damaged) {
  damaged = false;
  int handle = -1;
  if (const int error = pc.dos.Open(path, pc::OpenMode::kRead, handle); error != 0) {
    // Before the first packet there is no record yet, so a missing file or folder reads as an
    // empty list; other errors go to RunError.
    if (error == re::kFileNotFound || error == re::kPathNotFound) return {};
    pc.runtime.RunError(error, "cannot open " + std::string(kReceivedPostsFileName));
  }
  const std::string text = ReadWholeFile(pc, handle, kReceivedPostsFileName);
  pc.dos.Close(handle);
  return ParseReceivedPosts(text, damaged);
}

void WriteReceivedPosts(pc::Pc& pc, const std::string& path, const std::vector<ReceivedPost>& posts) {
  ReplaceRecordFile(pc, path, TempPathOf(path), FormatReceivedPosts(posts),
                    "cannot write " + std::string(kReceivedPostsFileName) + " (the old record is kept)");
}

}  // namespace wall
