// The title banner's pieces: their send modes, their escape codes and bytes, and the picture
// they draw on a terminal that wraps as soon as column 80 is written.
#include "wall/title_pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wall {
namespace {

constexpr std::size_t kPieceCount = 49;
constexpr std::size_t kLinePieceCount = 24;
constexpr std::size_t kShortStringCapacity = 255;
constexpr int kColumns = 80;
constexpr int kPictureRows = 17;
constexpr int kScreenRows = 25;
constexpr std::string_view kLastPiece = "\x1b[40m\x1b[K\x1b[0m";
// What DoorWriteLine sends after the text, before the old colour is put back.
constexpr std::string_view kLineEndColour = "\x1b[0;37;40m";

// PC attribute bits and colours.
constexpr std::uint8_t kForegroundMask = 0x07;
constexpr std::uint8_t kBrightBit = 0x08;
constexpr std::uint8_t kBackgroundMask = 0x70;
constexpr int kBackgroundShift = 4;
constexpr std::uint8_t kLightGreyOnBlack = 0x07;
constexpr std::uint8_t kPcBlack = 0;
constexpr std::uint8_t kPcRed = 4;
constexpr std::uint8_t kPcMagenta = 5;
// ANSI colour n (30+n, 40+n) as a PC colour.
constexpr std::array<std::uint8_t, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

// One escape sequence: ESC "[" parameters final.
struct Escape {
  std::string params;
  char final = 0;
};

// A piece taken apart: its escape sequences and the bytes between them, in order.
struct Token {
  bool is_escape = false;
  Escape escape;
  unsigned char byte = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsFinal(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Splits a piece; an ESC that does not start a complete ESC "[" ... letter sequence is a
// malformed escape, reported through `malformed`.
std::vector<Token> Tokenize(std::string_view text, int& malformed) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '\x1b') {
      tokens.push_back({false, {}, static_cast<unsigned char>(text[i])});
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    if (j >= text.size() || text[j] != '[') {
      ++malformed;
      ++i;
      continue;
    }
    ++j;
    const std::size_t params_start = j;
    while (j < text.size() && (IsDigit(text[j]) || text[j] == ';')) ++j;
    if (j >= text.size() || !IsFinal(text[j])) {
      ++malformed;
      i = j;
      continue;
    }
    tokens.push_back(
        {true, {std::string(text.substr(params_start, j - params_start)), text[j]}, 0});
    i = j + 1;
  }
  return tokens;
}

// The numbers of a parameter text; an empty number is -1.
std::vector<int> Numbers(const std::string& params) {
  std::vector<int> numbers;
  int n = 0;
  bool any = false;
  for (char c : params) {
    if (c == ';') {
      numbers.push_back(any ? n : -1);
      n = 0;
      any = false;
    } else {
      n = n * 10 + (c - '0');
      any = true;
    }
  }
  numbers.push_back(any ? n : -1);
  return numbers;
}

bool IsColumnMove(const Escape& e) {
  return e.final == 'C' && !e.params.empty() &&
         std::all_of(e.params.begin(), e.params.end(), IsDigit);
}

struct Position {
  int row = 1;
  int column = 1;
  friend bool operator==(const Position&, const Position&) = default;
};

std::string Describe(Position p) {
  return "row " + std::to_string(p.row) + " column " + std::to_string(p.column);
}

struct Cell {
  bool drawn = false;  // written by a character or a clear
  bool cleared = false;
  unsigned char glyph = ' ';
  std::uint8_t attribute = 0;
};

// What the pieces did to an 80 x 25 screen, and every rule they broke on the way.
struct Rendering {
  std::array<std::array<Cell, kColumns>, kScreenRows> cells{};
  Position cursor;
  int malformed = 0;
  std::vector<std::string> out_of_order;   // drawing not at the next cell in reading order
  std::vector<std::string> bad_moves;      // cursor codes leading out of rows 1-17, columns 1-80
  std::vector<std::string> bad_starts;     // a piece after a line end not taking its row up
  std::vector<std::string> bad_saves;      // ESC[s or ESC[u not closing or resuming a row
  std::vector<Position> clears;            // where each ESC[K began
  int plain_starts = 0;                    // pieces after a line end that needed no cursor code

  const Cell& At(int row, int column) const {
    return cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
  }
};

// Plays the pieces on a screen that behaves as the door's terminals do: a character written
// into column 80 moves the cursor to column 1 of the next row at once; ESC[s and ESC[u save
// and restore the position; ESC[nA and ESC[nC move; ESC[K clears to the end of the row in
// the current colour; a line piece is followed by ESC[0;37;40m, CR LF and the old colour.
class Player {
 public:
  Rendering Play(std::span<const TitlePiece> pieces) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const bool after_line_end = i > 0 && pieces[i - 1].ends_line;
      const bool after_clear = i > 0 && pieces[i - 1].text.ends_with("\x1b[K");
      PlayPiece(i + 1, pieces[i], after_line_end, after_clear);
    }
    r_.cursor = cursor_;
    return r_;
  }

 private:
  void PlayPiece(std::size_t number, const TitlePiece& piece, bool after_line_end,
                 bool after_clear) {
    const std::string name = "piece " + std::to_string(number);
    std::vector<Token> tokens = Tokenize(piece.text, r_.malformed);
    std::size_t opening = 0;  // cursor codes that take the row up again
    if (after_line_end) {
      if (!tokens.empty() && tokens[0].is_escape && tokens[0].escape.final == 'u' &&
          tokens[0].escape.params.empty()) {
        opening = 1;
      } else if (tokens.size() >= 2 && tokens[0].is_escape && tokens[0].escape.final == 'A' &&
                 tokens[0].escape.params == "1" && tokens[1].is_escape &&
                 IsColumnMove(tokens[1].escape)) {
        opening = 2;
      } else if (after_clear) {
        ++r_.plain_starts;  // the clear left the cursor inside its row; CR LF went to the next
      } else {
        r_.bad_starts.push_back(name + " starts without ESC[u or ESC[1A ESC[nC");
      }
    }
    for (std::size_t t = 0; t < tokens.size(); ++t) {
      if (after_line_end && t == opening && cursor_ != next_) {
        r_.bad_starts.push_back(name + " resumes at " + Describe(cursor_) + " instead of " +
                                Describe(next_));
      }
      if (tokens[t].is_escape) {
        const bool closes_piece = t + 1 == tokens.size() && piece.ends_line;
        Apply(name, tokens[t].escape, t == 0, closes_piece);
      } else {
        Draw(name, tokens[t].byte);
      }
    }
    if (piece.ends_line) {
      const std::uint8_t kept = attribute_;
      SetColour(std::string(kLineEndColour.substr(2, kLineEndColour.size() - 3)));
      cursor_.column = 1;  // CR
      ++cursor_.row;       // LF
      attribute_ = kept;
    }
  }

  void Draw(const std::string& name, unsigned char glyph) {
    if (cursor_ != next_) {
      r_.out_of_order.push_back(name + " draws at " + Describe(cursor_) +
                                ", the picture goes on at " + Describe(next_));
      next_ = cursor_;  // one report per slip
    }
    if (cursor_.row > kPictureRows || cursor_.row < 1) {
      r_.out_of_order.push_back(name + " draws on " + Describe(cursor_));
      if (cursor_.row > kScreenRows || cursor_.row < 1) return;
    }
    Cell& cell = Mutable(cursor_);
    cell = {true, false, glyph, attribute_};
    Advance(next_);
    if (++cursor_.column > kColumns) {
      cursor_.column = 1;
      ++cursor_.row;
    }
  }

  void Apply(const std::string& name, const Escape& e, bool opens_piece, bool closes_piece) {
    switch (e.final) {
      case 'm':
        SetColour(e.params);
        return;
      case 's':
        if (!e.params.empty() || !closes_piece || cursor_.column != 1) {
          r_.bad_saves.push_back(name + ": ESC[s not right after a full row at a line end");
        }
        saved_ = cursor_;
        return;
      case 'u':
        if (!e.params.empty() || !opens_piece) {
          r_.bad_saves.push_back(name + ": ESC[u not at the start of the piece");
        }
        MoveTo(name, saved_);
        return;
      case 'A':
        MoveTo(name, {cursor_.row - Numbers(e.params).front(), cursor_.column});
        return;
      case 'C':
        MoveTo(name, {cursor_.row, cursor_.column + Numbers(e.params).front()});
        return;
      case 'K':
        Clear(name);
        return;
      default:
        return;  // counted and refused by the escape tests
    }
  }

  void MoveTo(const std::string& name, Position to) {
    if (to.row < 1 || to.row > kPictureRows || to.column < 1 || to.column > kColumns) {
      r_.bad_moves.push_back(name + " moves to " + Describe(to));
      return;  // the door's interpreter ignores a move off its window
    }
    cursor_ = to;
  }

  void Clear(const std::string& name) {
    r_.clears.push_back(cursor_);
    if (cursor_ != next_) {
      r_.out_of_order.push_back(name + " clears from " + Describe(cursor_) +
                                ", the picture goes on at " + Describe(next_));
    }
    if (cursor_.row < 1 || cursor_.row > kPictureRows) {
      r_.out_of_order.push_back(name + " clears on " + Describe(cursor_));
      if (cursor_.row > kScreenRows || cursor_.row < 1) return;
    }
    for (int c = cursor_.column; c <= kColumns; ++c) {
      Mutable({cursor_.row, c}) = {true, true, ' ', attribute_};
    }
    next_ = {cursor_.row + 1, 1};
  }

  void SetColour(const std::string& params) {
    for (int n : Numbers(params)) {
      if (n <= 0) {
        attribute_ = kLightGreyOnBlack;
      } else if (n == 1) {
        attribute_ = static_cast<std::uint8_t>(attribute_ | kBrightBit);
      } else if (n >= 30 && n <= 37) {
        attribute_ = static_cast<std::uint8_t>((attribute_ & ~kForegroundMask) |
                                               kAnsiToPc[static_cast<std::size_t>(n - 30)]);
      } else if (n >= 40 && n <= 47) {
        attribute_ = static_cast<std::uint8_t>(
            (attribute_ & ~kBackgroundMask) |
            (kAnsiToPc[static_cast<std::size_t>(n - 40)] << kBackgroundShift));
      }
    }
  }

  static void Advance(Position& p) {
    if (++p.column > kColumns) {
      p.column = 1;
      ++p.row;
    }
  }

  Cell& Mutable(Position p) {
    return r_.cells[static_cast<std::size_t>(p.row - 1)][static_cast<std::size_t>(p.column - 1)];
  }

  Rendering r_;
  Position cursor_;  // the screen was cleared: row 1, column 1
  Position saved_;  // ESC[u before any ESC[s goes to row 1, column 1
  Position next_;  // the next cell of the picture in reading order
  std::uint8_t attribute_ = kLightGreyOnBlack;
};

const Rendering& Banner() {
  static const Rendering rendering = Player().Play(TitlePieces());
  return rendering;
}

std::string Row(const Rendering& r, int row) {
  std::string s;
  for (int c = 1; c <= kColumns; ++c) s += static_cast<char>(r.At(row, c).glyph);
  return s;
}

std::string Column(const Rendering& r, int column) {
  std::string s;
  for (int row = 1; row <= kPictureRows; ++row) s += static_cast<char>(r.At(row, column).glyph);
  return s;
}

int Occurrences(std::string_view haystack, std::string_view needle) {
  int n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string_view::npos;
       at = haystack.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& line : lines) s += line + "\n";
  return s;
}

TEST(TitlePieces, AreFortyNineShortStringsInTheirSendModes) {
  const std::span<const TitlePiece> pieces = TitlePieces();
  ASSERT_EQ(pieces.size(), kPieceCount);
  const auto line_pieces = std::count_if(pieces.begin(), pieces.end(),
                                         [](const TitlePiece& p) { return p.ends_line; });
  EXPECT_EQ(static_cast<std::size_t>(line_pieces), kLinePieceCount);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_LE(pieces[i].text.size(), kShortStringCapacity) << "piece " << i + 1;
    EXPECT_FALSE(pieces[i].text.empty()) << "piece " << i + 1;
  }
  EXPECT_EQ(pieces.back().text, kLastPiece);
  EXPECT_TRUE(pieces.back().ends_line);
}

struct EscapeKind {
  const char* name;
  std::function<bool(const Escape&)> matches;
  int count;
};

TEST(TitlePieces, UseEachEscapeSequenceTheRightNumberOfTimes) {
  const std::vector<EscapeKind> kinds = {
      {"colour ESC[...m", [](const Escape& e) { return e.final == 'm' && !e.params.empty(); },
       314},
      {"save ESC[s", [](const Escape& e) { return e.final == 's' && e.params.empty(); }, 15},
      {"restore ESC[u", [](const Escape& e) { return e.final == 'u' && e.params.empty(); }, 15},
      {"up ESC[1A", [](const Escape& e) { return e.final == 'A' && e.params == "1"; }, 7},
      {"right ESC[nC", IsColumnMove, 7},
      {"clear ESC[K", [](const Escape& e) { return e.final == 'K' && e.params.empty(); }, 2},
  };
  std::vector<Escape> all;
  int malformed = 0;
  for (const TitlePiece& piece : TitlePieces()) {
    for (const Token& t : Tokenize(piece.text, malformed)) {
      if (t.is_escape) all.push_back(t.escape);
    }
  }
  EXPECT_EQ(malformed, 0) << "ESC not followed by [ parameters and a letter";
  int matched = 0;
  for (const EscapeKind& kind : kinds) {
    const auto n = std::count_if(all.begin(), all.end(), kind.matches);
    EXPECT_EQ(n, kind.count) << kind.name;
    matched += static_cast<int>(n);
  }
  EXPECT_EQ(matched, static_cast<int>(all.size())) << "escape sequences of another kind";

  const std::set<int> allowed_moves = {67, 72, 73, 77, 79};
  std::set<int> used_moves;
  for (const Escape& e : all) {
    if (IsColumnMove(e)) used_moves.insert(Numbers(e.params).front());
  }
  EXPECT_EQ(used_moves, allowed_moves) << "column moves other than, or missing one of, these";
}

TEST(TitlePieces, UseOnlyTheAllowedColoursAndCharacters) {
  const std::set<int> allowed_colours = {0, 1, 30, 31, 32, 33, 35, 40, 41, 42, 45};
  const std::set<unsigned char> allowed_blocks = {0xDB, 0xB0, 0xB1, 0xB2, 0xDC,
                                                  0xDD, 0xDE, 0xDF, 0xC4, 0xFE};
  for (std::size_t i = 0; i < TitlePieces().size(); ++i) {
    int malformed = 0;
    for (const Token& t : Tokenize(TitlePieces()[i].text, malformed)) {
      if (t.is_escape) {
        if (t.escape.final != 'm') continue;
        for (int n : Numbers(t.escape.params)) {
          EXPECT_TRUE(allowed_colours.contains(n))
              << "piece " << i + 1 << " colour parameter " << n << " in " << t.escape.params;
        }
      } else {
        EXPECT_TRUE((t.byte >= 0x20 && t.byte <= 0x7E) || allowed_blocks.contains(t.byte))
            << "piece " << i + 1 << " byte " << static_cast<int>(t.byte);
      }
    }
  }
}

TEST(TitlePieces, DrawSeventeenFullRowsInReadingOrder) {
  const Rendering& r = Banner();
  EXPECT_EQ(r.malformed, 0);
  EXPECT_TRUE(r.out_of_order.empty()) << Joined(r.out_of_order);
  EXPECT_TRUE(r.bad_moves.empty()) << Joined(r.bad_moves);
  EXPECT_TRUE(r.bad_saves.empty()) << Joined(r.bad_saves);
  for (int row = 1; row <= kScreenRows; ++row) {
    int drawn = 0;
    for (int c = 1; c <= kColumns; ++c) drawn += r.At(row, c).drawn ? 1 : 0;
    EXPECT_EQ(drawn, row <= kPictureRows ? kColumns : 0) << "row " << row;
  }
  // The last line end leaves the cursor at the start of the row below the picture.
  EXPECT_EQ(r.cursor, (Position{kPictureRows + 1, 1})) << Describe(r.cursor);
}

TEST(TitlePieces, TakeEachRowUpWhereTheLineEndLeftIt) {
  const Rendering& r = Banner();
  EXPECT_TRUE(r.bad_starts.empty()) << Joined(r.bad_starts);
  // Only the top row is closed by a clear that leaves the cursor inside it, so one piece
  // (the one that starts row 2) follows a line end without a cursor code.
  EXPECT_EQ(r.plain_starts, 1);
}

TEST(TitlePieces, FinishTheTopAndLastRowsWithAClear) {
  const Rendering& r = Banner();
  ASSERT_EQ(r.clears.size(), 2u);
  // The top row's clear carries the frame's background to column 80.
  const Position top = r.clears.front();
  EXPECT_EQ(top.row, 1);
  ASSERT_GT(top.column, 1);
  const std::uint8_t frame = r.At(1, top.column - 1).attribute & kBackgroundMask;
  EXPECT_NE(frame, kPcBlack << kBackgroundShift);
  for (int c = top.column; c <= kColumns; ++c) {
    EXPECT_EQ(r.At(1, c).attribute & kBackgroundMask, frame) << "column " << c;
  }
  // Row 17 is completed by the last piece's clear, in black.
  const Position last = r.clears.back();
  EXPECT_EQ(last.row, kPictureRows);
  for (int c = last.column; c <= kColumns; ++c) {
    EXPECT_TRUE(r.At(kPictureRows, c).cleared) << "column " << c;
    EXPECT_EQ(r.At(kPictureRows, c).attribute & kBackgroundMask, kPcBlack) << "column " << c;
  }
}

TEST(TitlePieces, ShowTheNameTheVersionAndTheInterBbsFrame) {
  const Rendering& r = Banner();
  std::string picture;
  for (int row = 1; row <= kPictureRows; ++row) picture += Row(r, row) + "\n";
  EXPECT_NE(picture.find("Wallnote"), std::string::npos) << picture;
  EXPECT_NE(picture.find("v3.4"), std::string::npos) << picture;
  EXPECT_GE(Occurrences(Row(r, 1), "InterBBS"), 3) << Row(r, 1);
  EXPECT_GE(Occurrences(Column(r, 33), "InterBBS"), 1) << Column(r, 33);
  EXPECT_GE(Occurrences(Column(r, kColumns), "InterBBS"), 1) << Column(r, kColumns);

  // The large letters: block characters in red and in magenta.
  const std::set<unsigned char> blocks = {0xDB, 0xB2, 0xDC, 0xDF};
  int red = 0;
  int magenta = 0;
  for (int row = 1; row <= kPictureRows; ++row) {
    for (int c = 1; c <= kColumns; ++c) {
      const Cell& cell = r.At(row, c);
      if (!blocks.contains(cell.glyph)) continue;
      red += (cell.attribute & kForegroundMask) == kPcRed ? 1 : 0;
      magenta += (cell.attribute & kForegroundMask) == kPcMagenta ? 1 : 0;
    }
  }
  EXPECT_GT(red, 0);
  EXPECT_GT(magenta, 0);
}

}  // namespace
}  // namespace wall
