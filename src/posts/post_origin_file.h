// The record of where each post came from (posts/post_origins.h) on disk, beside the post
// file: read under the post file's lock, and written by every change of the wall, as safely
// as the wall (a new file, flushed, renamed over the old one, the folder flushed), before the
// wall itself changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "posts/post_file_rewrite.h"
#include "posts/post_origins.h"

namespace wall {

// What is known of each post of the wall at `paths` whose hashes are `hashes`. `reading`
// gets how the record read (kRead too when there is none). A read error ends the program.
std::vector<std::optional<PostOrigin>> ReadWallOrigins(pc::Pc& pc, const PostFilePaths& paths,
                                                       std::span<const std::uint64_t> hashes,
                                                       PostOriginsReading& reading);

// One change's update of the record, made under the change's lock.
class PostOriginsUpdate {
 public:
  // Reads the record and what it knows of the wall as the change found it.
  PostOriginsUpdate(pc::Pc& pc, const PostFilePaths& paths, std::vector<std::uint64_t> hashes_before);

  // Writes the record for the wall that the change is about to make: of the posts as they
  // were followed by `arrivals` (the new posts, in order), those numbered in `kept` (from 0),
  // in order, are the new wall, whose hashes are `hashes_after`. A post whose hash is not the
  // one expected at its place gets no facts. A record of a later version is left as it is.
  void Write(std::span<const std::size_t> kept, std::span<const PostOrigin> arrivals,
             std::span<const std::uint64_t> hashes_after);

 private:
  pc::Pc& pc_;
  const PostFilePaths& paths_;
  std::vector<std::uint64_t> hashes_before_;
  std::vector<std::optional<PostOrigin>> origins_before_;
  PostOriginsReading reading_ = PostOriginsReading::kRead;
};

// The places 0 .. count - 1 but those in `left_out`.
std::vector<std::size_t> PlacesKept(std::size_t count, std::span<const std::size_t> left_out);

}  // namespace wall
