// The one comparison of setting and command words: ASCII letters in any case, nothing else
// folded, the whole text and no more.
#include "host/words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct WordCase {
  std::string text;
  std::string word;
  bool same;
};

void PrintTo(const WordCase& c, std::ostream* out) { *out << '"' << c.text << "\" ~ \"" << c.word << '"'; }

class SameWordTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(SameWordTest, FoldsAsciiLettersOnly) {
  const WordCase& c = GetParam();
  EXPECT_EQ(host::SameWord(c.text, c.word), c.same);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameWordTest,
    ::testing::Values(WordCase{"raw", "raw", true}, WordCase{"RAW", "raw", true}, WordCase{"sTdIo", "stdio", true},
                      WordCase{"UTF-8", "utf-8", true}, WordCase{"", "", true},
                      // The whole text: a word is never a prefix or a longer word.
                      WordCase{"ra", "raw", false}, WordCase{"raws", "raw", false}, WordCase{"raw ", "raw", false},
                      WordCase{"rbw", "raw", false},
                      // Just outside A-Z: '@' and '[' are not capitals of '`' and '{'.
                      WordCase{"@", "`", false}, WordCase{"[", "{", false},
                      // Bytes from 0x80 up never fold, whatever the locale says of them.
                      WordCase{"\xC1", "\xE1", false}, WordCase{"\xE1", "\xE1", true},
                      // The word is given in lower case: capitals in it match nothing folded.
                      WordCase{"raw", "RAW", false}));

static_assert(host::SameWord("On", "on"), "usable where a word is known at compile time");

}  // namespace
