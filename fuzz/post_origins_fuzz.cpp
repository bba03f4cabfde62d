// Any bytes as the record of origins wnote.org: it reads whole or not at all; a record that
// reads comes back the same when written and read again; and the facts it gives a wall (its
// own lists, and each of them changed) belong to posts of the same content.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "posts/post_origins.h"
#include "scratch_folder.h"

namespace {

using fuzzing::Require;

constexpr std::int64_t kNow = 1'800'000'000;
const std::string kWallPath = "/bbs/wnote.dat";

std::vector<std::uint64_t> HashesOf(const std::vector<wall::RecordedPost>& posts) {
  std::vector<std::uint64_t> hashes;
  for (const wall::RecordedPost& post : posts) hashes.push_back(post.hash);
  return hashes;
}

// Every fact given to a post of `hashes` is one the record holds for a post of that hash.
void RequireOwnFacts(const wall::PostOriginRecord& record, const std::vector<std::uint64_t>& hashes) {
  const std::vector<std::optional<wall::PostOrigin>> origins = wall::MatchPostOrigins(record, kWallPath, hashes, kNow);
  Require(origins.size() == hashes.size());
  for (std::size_t n = 0; n < hashes.size(); ++n) {
    if (!origins[n].has_value()) continue;
    Require(origins[n]->reached_utc_s <= kNow + wall::kFutureSlackS);
    bool held = false;
    for (const auto* list : {&record.before, &record.after}) {
      for (const wall::RecordedPost& post : *list) held = held || (post.hash == hashes[n] && post.origin == origins[n]);
    }
    Require(held);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  wall::PostOriginRecord record;
  const wall::PostOriginsReading reading = wall::ParsePostOrigins(bytes, record);
  if (reading != wall::PostOriginsReading::kRead) {
    Require(record.before.empty() && record.after.empty());
    return 0;
  }
  wall::PostOriginRecord again;
  const std::string written = wall::FormatPostOrigins(record);
  Require(wall::ParsePostOrigins(written, again) == wall::PostOriginsReading::kRead);
  Require(wall::FormatPostOrigins(again) == written);
  for (const auto* list : {&record.before, &record.after}) {
    std::vector<std::uint64_t> hashes = HashesOf(*list);
    RequireOwnFacts(record, hashes);
    if (hashes.empty()) continue;
    // the wall changed outside: its first post dropped, its last one changed, two swapped
    RequireOwnFacts(record, std::vector<std::uint64_t>(hashes.begin() + 1, hashes.end()));
    hashes.back() ^= 1;
    RequireOwnFacts(record, hashes);
    std::swap(hashes.front(), hashes.back());
    RequireOwnFacts(record, hashes);
  }
  return 0;
}
