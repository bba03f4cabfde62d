// The title banner: 17 rows of 80 columns in colour and code page 437 blocks, as the
// pieces it is sent in. A brick wall with a pinned note at the left, "WALL" and "NOTE" in
// large red and magenta letters at the right, framed by "InterBBS" along the top row and
// down columns 33 and 80.
//
// The terminal wraps as soon as column 80 is written, so a full row is closed with ESC[s
// (which keeps column 1 of the next row), its piece ends with a line end that goes one row
// too far, and the next piece starts with ESC[u. A row cut short by a line end is taken up
// again with ESC[1A and ESC[nC. The top row and the last row end with a clear to the end of
// the row instead, in the colour the rest of the row is meant to have.
#include "wall/title_pieces.h"

#include <array>

namespace wall {
namespace {

constexpr std::array<TitlePiece, 49> kTitlePieces{{
    // 1: row 1, columns 1-35; no line end.
    {"\x1b[0;45m \x1b[1mInterBBS \x1b[33m\xFE \x1b[35mInterBBS \x1b[33m\xFE \x1b[0;1;45mIn"
     "terBBS \x1b[33m\xFE  ", false},
    // 2: row 1, columns 36-76; row 1 cleared from column 77; line end.
    {"\x1b[35mInterBBS \x1b[33m\xFE \x1b[0;1;45mInterBBS \x1b[33m\xFE \x1b[35mInterBBS "
     "\x1b[33m\xFE \x1b[0;1;45mInterBBS\x1b[K", true},
    // 3: row 2, columns 1-33; no line end.
    {"\x1b[0;31m\xDC\xDC\xDC\xDC\xDC\xDC\xDC \xDC\xDC\xDC\xDC\xDC\xDC\xDC \x1b[1m\xDC\xDC"
     "\xDC\xDC\xDC\xDC\xDC \x1b[35m\xDC\xDC\xDC\xDC\xDC\xDC\xDC \x1b[45m ", false},
    // 4: row 2, columns 34-80; line end.
    {"\x1b[40m                                              \x1b[45m \x1b[s", true},
    // 5: row 3, columns 1-37; no line end.
    {"\x1b[u\x1b[0;31m\xDB\xDB\xDB\xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB\xDB\xDB\xDB \xDB\xDB"
     "\xDB\xDB\xDB\xDB\xDB \x1b[35m\xDB\xDB\xDB\xDB\xDB\xDB\xDB \x1b[45m \x1b[40m  "
     "\x1b[1;33m\xDB\xDB", false},
    // 6: row 3, columns 38-72; line end.
    {"\x1b[30m\xDC     \x1b[33m\xDB\xDB\x1b[30m\xDC \x1b[33m\xDC\xDB\xDB\xDB\xDB\xDB\xDB"
     "\xDC  \xDB\xDB\x1b[30m\xDC      \x1b[33m\xDB\xDB\x1b[30m\xDC   ", true},
    // 7: row 3, columns 73-80; line end.
    {"\x1b[1A\x1b[72C       \x1b[45m \x1b[s", true},
    // 8: row 4, columns 1-33; no line end.
    {"\x1b[u\x1b[31;40m\xDC\xDC\xDC \x1b[0;31m\xDC\xDC\xDC\xDC\xDC\xDC\xDC \x1b[1;35m\xDC"
     "\xDC\xDC\xDC\xDC\xDC\xDC \x1b[31m\xDC\xDC\xDC\xDC\xDC\xDC\xDC \x1b[35m\xDC\xDC\xDC"
     "\xDC\x1b[33;45m\xFE", false},
    // 9: row 4, columns 34-54; no line end.
    {"\x1b[40m  \xDB\x1b[31m\xDB\x1b[30m\xDB \x1b[33m\xDC\x1b[31m\xDC  \x1b[33m\xDB"
     "\x1b[31m\xDB\x1b[30m\xDB \x1b[33m\xDB\x1b[31m\xDB\x1b[30m\xDB\xDF\xDF\xDF\x1b[33m"
     "\xDB", false},
    // 10: row 4, columns 55-80; line end.
    {"\x1b[31m\xDB\x1b[30m\xDB \x1b[33m\xDB\x1b[31m\xDB\x1b[30m\xDB      \x1b[33m\xDB"
     "\x1b[31m\xDB\x1b[30m\xDB          \x1b[33;45m\xFE\x1b[s", true},
    // 11: row 5, columns 1-35; no line end.
    {"\x1b[u\x1b[0;31m\xDB\xDB\xDB \xDB\x1b[42m         \x1b[1m\xFE\x1b[30m\xDF         "
     "\x1b[0;31m\xDB\xDB \x1b[35m\xDB\xDB\xDB\xDB\x1b[0;1;45mI\x1b[40m  ", false},
    // 12: row 5, columns 36-48; no line end.
    {"\x1b[31m\xDB\x1b[41m\xB2\x1b[30m\xDB\x1b[40m \x1b[31m\xDB\x1b[41m\xB2\x1b[30m\xDB"
     "\x1b[40m \x1b[31m\xDB\x1b[41m\xB2\x1b[30m\xDB\x1b[40m \x1b[31m\xDB", false},
    // 13: row 5, columns 49-79; line end.
    {"\x1b[41m\xB2\xB2\xB2\xB2\xB2\xB2\xB2\x1b[30m\xDB\x1b[40m \x1b[31m\xDB\x1b[41m\xB2"
     "\x1b[30m\xDB\x1b[40m      \x1b[31m\xDB\x1b[41m\xB2\x1b[30m\xDB\x1b[40m          ", true},
    // 14: row 5, column 80; line end.
    {"\x1b[1A\x1b[79C\x1b[0;1;45mI\x1b[s", true},
    // 15: row 6, columns 1-32; no line end.
    {"\x1b[u\x1b[31;40m\xDC\xDC\xDC\xDC\xDC\x1b[42m  \x1b[33mhey \x1b[0;1;42msysop\x1b[33m"
     ",        \x1b[0;31m\xDC\xDC\x1b[1m\xDC\xDC\xDC\xDC ", false},
    // 16: row 6, columns 33-43; no line end.
    {"\x1b[0;1;45mn\x1b[40m  \x1b[31m\xDB\x1b[0;31m\xDB\x1b[1;30;41m\xDF\x1b[0;31m\xDC"
     "\x1b[1;41m\xDF\x1b[0;31m\xDB\x1b[1;30;41m\xDF\x1b[0;31m\xDC", false},
    // 17: row 6, columns 44-58; no line end.
    {"\x1b[1;41m\xDF\x1b[0;31m\xDB\x1b[1;30m\xDB \x1b[31m\xDB\x1b[0;31m\xDB\x1b[1;30m\xDB"
     "\xDF\xDF\xDF\x1b[31m\xDB\x1b[0;31m\xDB\x1b[1;30m\xDB \x1b[31m\xDB", false},
    // 18: row 6, columns 59-80; line end.
    {"\x1b[0;31m\xDB\x1b[1;30;41m\xDF\x1b[0;31m\xDC\xDC\xDC\xDC  \x1b[1m\xDB\x1b[0;31m\xDB"
     "\x1b[1;30;41m\xDF\x1b[0;31m\xDC\xDC\xDC\xDC      \x1b[0;1;45mn\x1b[s", true},
    // 19: row 7, columns 1-46; no line end.
    {"\x1b[u\x1b[0;31m\xDB\xDB\xDB\xDB\xDB\x1b[42m  \x1b[1;33mgreetings from    \x1b[40m  "
     "\x1b[0;31m\xDB\xDB\xDB\xDB \x1b[0;1;45mt\x1b[40m  \x1b[31m\xDF\x1b[30;41m\xDC\xDC"
     "\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDB", false},
    // 20: row 7, columns 47-77; line end.
    {"\x1b[40m \x1b[31m\xDF\x1b[30;41m\xDC\xDB\x1b[40m   \x1b[31m\xDF\x1b[30;41m\xDC\xDB"
     "\x1b[40m \x1b[31m\xDF\x1b[30;41m\xDC\xDC\xDC\xDC\xDC\xDC\xDB\x1b[40m \x1b[31m\xDF"
     "\x1b[30;41m\xDC\xDC\xDC\xDC\xDC\xDC\xDB\x1b[40m   ", true},
    // 21: row 7, columns 78-80; line end.
    {"\x1b[1A\x1b[77C  \x1b[0;1;45mt\x1b[s", true},
    // 22: row 8, columns 1-32; no line end.
    {"\x1b[u\x1b[31;40m\xDC\xDC\xDC \x1b[0;31m\xDC\x1b[42m  \x1b[1;33mthe other side    "
     "\x1b[0;31m\xDC\xDC \x1b[1m\xDC\xDC\xDC\xDC", false},
    // 23: row 8, columns 33-80; line end.
    {"\x1b[0;1;45me\x1b[40m                                              \x1b[45me\x1b[s", true},
    // 24: row 9, columns 1-32; no line end.
    {"\x1b[u\x1b[0;31m\xDB\xDB\xDB \xDB\x1b[42m  \x1b[1;33mof the net! \x1b[0;1;42m:)    "
     "\x1b[40m   \x1b[0;31m\xDB\xDB\xDB\xDB", false},
    // 25: row 9, columns 33-73; line end.
    {"\x1b[0;1;45mr\x1b[40m       \xDB\xDB\xDC   \xDB\xDB\x1b[30m\xDC \x1b[0;1m\xDC\xDB"
     "\xDB\xDB\xDB\xDB\xDB\xDC  \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\x1b[30m\xDC \x1b[0;1m\xDB"
     "\xDB\xDB", true},
    // 26: row 9, columns 74-80; line end.
    {"\x1b[1A\x1b[73C\xDB\xDB\xDB\xDB\x1b[30m\xDC \x1b[0;1;45mr\x1b[s", true},
    // 27: row 10, columns 1-32; no line end.
    {"\x1b[u\x1b[31;40m\xDC\xDC\xDC\xDC\xDC\x1b[42m         \x1b[32m-- \x1b[0;1;42mZed    "
     " \x1b[0;35m\xDC\xDC\x1b[1m\xDC\xDC\xDC\xDC ", false},
    // 28: row 10, columns 33-57; no line end.
    {"\x1b[0;1;45mB\x1b[40m       \xDB\x1b[35m\xDB\xDF\xDF\xDC \x1b[0;1m\xDB\x1b[35m\xDB"
     "\x1b[30m\xDB \x1b[0;1m\xDB\x1b[35m\xDB\x1b[30m\xDB\xDF\xDF\xDF\x1b[0;1m\xDB", false},
    // 29: row 10, columns 58-80; line end.
    {"\x1b[35m\xDB\x1b[30m\xDB  \xDF\xDF\x1b[0;1m\xDB\x1b[35m\xDB\x1b[30m\xDB\xDF\xDF\xDF "
     "\x1b[0;1m\xDB\x1b[35m\xDB\x1b[30m\xDB\xDF\xDF\xDF\xDF\xDF \x1b[0;1;45mB\x1b[s", true},
    // 30: row 11, columns 1-40; no line end.
    {"\x1b[u\x1b[0;31m\xDB\xDB\xDB\xDB\xDB\x1b[42m                    \x1b[40m  \x1b[35m"
     "\xDB\xDB\xDB\xDB \x1b[0;1;45mB\x1b[40m       ", false},
    // 31: row 11, columns 41-56; no line end.
    {"\x1b[35m\xDB\x1b[45m\xB2\x1b[30m\xDB\x1b[40m \x1b[35m\xDF\xDB\x1b[45m\xB2\xB2"
     "\x1b[30m\xDB\x1b[40m \x1b[35m\xDB\x1b[45m\xB2\x1b[30m\xDB\x1b[40m   ", false},
    // 32: row 11, columns 57-79; line end.
    {"\x1b[35m\xDB\x1b[45m\xB2\x1b[30m\xDB\x1b[40m    \x1b[35m\xDB\x1b[45m\xB2\x1b[30m\xDB"
     "\x1b[40m    \x1b[35m\xDB\x1b[45m\xB2\xB2\xB2\xB2\xB2\x1b[30;40m\xDC  ", true},
    // 33: row 11, column 80; line end.
    {"\x1b[1A\x1b[79C\x1b[0;1;45mB\x1b[s", true},
    // 34: row 12, columns 1-42; no line end.
    {"\x1b[u\x1b[31;40m\xDC\xDC\xDC \x1b[0;31m\xDC\xDC\xDC                     \xDC\xDC"
     "\xDC\xDC\x1b[0;1;45mS\x1b[40m       \x1b[35m\xDB\x1b[0;35m\xDB", false},
    // 35: row 12, columns 43-58; no line end.
    {"\x1b[1;30m\xDB   \x1b[35m\xDB\x1b[0;35m\xDB\x1b[1;30m\xDB \x1b[35m\xDB\x1b[0;35m\xDB"
     "\x1b[1;30;45m\xDF\x1b[0;35m\xDC\xDC\xDC\x1b[1;45m\xDF\x1b[0;35m\xDB", false},
    // 36: row 12, columns 59-80; line end.
    {"\x1b[1;30m\xDB    \x1b[35m\xDB\x1b[0;35m\xDB\x1b[1;30m\xDB    \x1b[35m\xDB\x1b[0;35m"
     "\xDB\x1b[1;30;45m\xDF\xDF\xDF\xDF\xDF\x1b[40m  \x1b[0;1;45mS\x1b[s", true},
    // 37: row 13, columns 1-43; no line end.
    {"\x1b[u\x1b[0;31m\xDB\xDB\xDB \xDB\xDB\xDB\xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB\xDB\xDB"
     "\xDB \xDB\xDB\xDB\xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB\x1b[1;33;45m\xFE\x1b[40m       "
     "\x1b[35m\xDF\x1b[30;45m\xDC\xDB", false},
    // 38: row 13, columns 44-67; line end.
    {"\x1b[40m   \x1b[35m\xDF\x1b[30;45m\xDC\xDB\x1b[40m  \x1b[35m\xDF\x1b[30;45m\xDC\xDC"
     "\xDC\xDC\xDC\xDB\x1b[40m\xDF    \x1b[35m\xDF\x1b[30;45m\xDC\xDB\x1b[40m ", true},
    // 39: row 13, columns 68-80; line end.
    {"\x1b[1A\x1b[67C   \x1b[35m\xDF\x1b[30;45m\xDC\xDC\xDC\xDC\xDC\xDC\xDB\x1b[40m "
     "\x1b[33;45m\xFE\x1b[s", true},
    // 40: row 14, columns 1-33; no line end.
    {"\x1b[u\x1b[31;40m\xDC\xDC\xDC\xDC\xDC\xDC\xDC \x1b[0;31m\xDC\xDC\xDC\xDC\xDC\xDC\xDC"
     " \x1b[1m\xDC\xDC\xDC\xDC\xDC\xDC\xDC \xDC\xDC\xDC\xDC\xDC\xDC\xDC \x1b[45m ", false},
    // 41: row 14, columns 34-80; line end.
    {"\x1b[40m                                              \x1b[45m \x1b[s", true},
    // 42: row 15, columns 1-39; no line end.
    {"\x1b[u\x1b[0;31m\xDB\xDB\xDB\xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB\xDB\xDB\xDB \xDB\xDB"
     "\xDB\xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB\xDB\xDB\xDB \x1b[45m \x1b[40m  \x1b[0;1mWall", false},
    // 43: row 15, columns 40-79; line end.
    {"\x1b[35mnote \x1b[33mv3.4 \x1b[35m\xC4\xC4\xC4\xC4\xC4\xC4\x1b[0;35m\xC4\xC4\xC4\xC4"
     "\xC4\xC4\xC4\xC4\x1b[1;30m\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
     "\x1b[35m\xFE  ", true},
    // 44: row 15, column 80; line end.
    {"\x1b[1A\x1b[79C\x1b[45m \x1b[s", true},
    // 45: row 16, columns 1-35; no line end.
    {"\x1b[u\x1b[0;31m\xDC\xDC\xDC \x1b[1m\xDC\xDC\xDC\xDC\xDC\xDC\xDC \x1b[35m\xDC\xDC"
     "\xDC\xDC\xDC\xDC\xDC \xDC\xDC\xDC\xDC\xDC\xDC\xDC \x1b[0;31m\xDC\xDC\xDC\xDC\x1b[45m"
     " \x1b[40m  ", false},
    // 46: row 16, columns 36-80; line end.
    {"\x1b[0mthe \x1b[1;35mInterBBS \x1b[0;1mone-liner \x1b[31mwall                 "
     "\x1b[45m \x1b[s", true},
    // 47: row 17, columns 1-39; no line end.
    {"\x1b[u\x1b[40m \x1b[35m\xFE \x1b[0mleave your \x1b[1;33mmark \x1b[0mfor the \x1b[1mn"
     "ext caller ", false},
    // 48: row 17, columns 40-76; no line end.
    {"\x1b[35m\xFE \x1b[0mposts travel the \x1b[1mInterBBS \x1b[0mnetwork \x1b[1;35m\xFE", false},
    // 49: row 17 cleared from column 77; line end.
    {"\x1b[40m\x1b[K\x1b[0m", true},
}};

}  // namespace

std::span<const TitlePiece> TitlePieces() { return kTitlePieces; }

}  // namespace wall
