// The title banner as the fixed pieces it is sent in.
#pragma once
#include <span>
#include <string_view>
namespace wall {
// One piece of the title banner: its bytes, and whether it is sent with DoorWriteLine (true) or DoorWrite (false).
struct TitlePiece {
  std::string_view text;
  bool ends_line;
};
// The 49 pieces of the title banner in the order they are sent.
std::span<const TitlePiece> TitlePieces();
}  // namespace wall
