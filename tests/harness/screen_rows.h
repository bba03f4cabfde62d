// Reading an 80 x 25 screen of (character, attribute) cells, row by row, as the video memory
// and the host's last screen hold it.
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

// A screen row (1-25) as its 80 code page 437 characters.
std::string ScreenRowOf(const std::uint8_t* cells, int row);
// The rows joined with "\n", each without its trailing blanks.
std::string ScreenTextOf(const std::uint8_t* cells, int first_row, int last_row);
// The character and the attribute of the cell at a 1-based column and row.
std::uint8_t CharacterOf(const std::uint8_t* cells, int column, int row);
std::uint8_t AttributeOf(const std::uint8_t* cells, int column, int row);

}  // namespace testing_support
