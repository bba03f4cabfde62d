// The word filter on lines of text: whole words, any case, code page 437 letters, the
// wildcards, exceptions, masking and refusing.
#include "wall/word_filter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Runs the word filter over a table of one-line texts and checks the rewritten text and the
// refusal verdict. Each case's list lines go through the list parser, the entries that result form
// a pattern list, and the filter applies that list to a copy of the text. Cases share no state, so
// a new rule needs only a new row in the table.
wall::PatternList ListOf(const std::vector<std::string>& lines) {
  wall::PatternList list;
  for (const std::string& line : lines) {
    const wall::ListLine parsed = wall::ParseListLine(line, wall::ListKind::kWords);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value; after a failure the list is still built.
    EXPECT_EQ(parsed.problem, wall::ListProblem::kNone) << line;
    // Comment and blank lines parse without a problem but yield no entry, so a list of only such
    // lines filters nothing.
    if (parsed.is_entry) list.entries.push_back(parsed.entry);
  }
  return list;
}

struct FilterCase {
  const char* name;
  std::vector<std::string> list;
  std::string text;
  std::string filtered;      // the text after the filter
  std::string refused_word;  // empty: not refused
};

// GoogleTest prints a failing parameter through this operator, found by its argument's namespace;
// without it the report would dump the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const FilterCase& c) { return out << c.name; }

class Filter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(Filter, MasksOrRefusesWholeWords) {
  const FilterCase& c = GetParam();
  // The filter edits its argument in place and the parameter is const, hence the copy.
  std::string text = c.text;
  const wall::FilterResult result = wall::FilterWords(ListOf(c.list), text);
  EXPECT_EQ(text, c.filtered);
  // The expected verdict is derived from the word, so a row cannot describe a refusal with an
  // empty word.
  EXPECT_EQ(result.refused, !c.refused_word.empty());
  EXPECT_EQ(result.refused_word, c.refused_word);
}

// In a list, "-" masks, "!" exempts and a bare pattern refuses. With "-*ass*" and "!class*",
// "classes pass" becomes "classes ****": the exception spares the first word, and the second gets
// one star per character. A refusal leaves the whole text as typed. Literals such as "\x81" "ber"
// are split because a hex escape would otherwise swallow the following b and e as digits.
const FilterCase kFilterCases[] = {
    {"NoListNoChange", {}, "oh darn it", "oh darn it", ""},
    {"WordInTheMiddle", {"-darn"}, "oh darn it", "oh **** it", ""},
    {"WordAtTheStartOfTheLine", {"-darn"}, "darn it", "**** it", ""},
    {"WordAtTheEndOfTheLine", {"-darn"}, "oh darn", "oh ****", ""},
    {"TheWholeLine", {"-darn"}, "darn", "****", ""},
    {"NextToPunctuation", {"-darn"}, "(darn), darn! \"darn\"", "(****), ****! \"****\"", ""},
    {"EveryTime", {"-darn"}, "darn darn", "**** ****", ""},
    {"AnyCase", {"-darn"}, "DaRn DARN", "**** ****", ""},
    {"ListInCapitals", {"-DARN"}, "darn", "****", ""},
    {"NotInsideALongerWord", {"-darn"}, "darned undarn", "darned undarn", ""},
    {"DigitsBelongToTheWord", {"-darn"}, "darn2 2darn", "darn2 2darn", ""},
    {"ApostropheEndsAWord", {"-darn"}, "darn's", "****'s", ""},
    {"WildcardAtTheEnd", {"-darn*"}, "darned undarn", "****** undarn", ""},
    {"WildcardInFront", {"-*darn"}, "darned undarn", "darned ******", ""},
    {"WildcardsAtBothEnds", {"-*ar*"}, "darned car ark", "****** *** ***", ""},
    {"MatchEverything", {"-*"}, "hi, you two!", "**, *** ***!", ""},
    {"MatchEverythingTwoStars", {"-**"}, "hi you", "** ***", ""},
    {"MatchEverythingLeavesPunctuation", {"-*"}, "... !?", "... !?", ""},
    {"EmptyLine", {"-*", "bad"}, "", "", ""},
    {"PhraseWithABlank", {"-bad word"}, "a bad word, bad", "a *** ****, bad", ""},
    {"PhraseNotInsideWords", {"-bad word"}, "abad words", "abad words", ""},
    {"Cp437CapitalFoldsToSmall", {"-\x81" "ber"}, "\x9A" "ber alles", "**** alles", ""},
    {"Cp437SmallInList", {"-\x87" "a"}, "\x80" "A", "**", ""},
    {"Cp437LetterBelongsToTheWord", {"-darn"}, "darn\x81", "darn\x81", ""},
    {"Cp437FrameCharacterEndsAWord", {"-darn"}, "\xCD" "darn\xCD", "\xCD****\xCD", ""},
    {"Refused", {"bad"}, "so bad.", "so bad.", "bad"},
    {"RefusedAsWritten", {"bad"}, "so BaD", "so BaD", "BaD"},
    {"RefusedWordWhole", {"bad*"}, "badly", "badly", "badly"},
    {"RefusedLeavesMaskedWordsAsTyped", {"-darn", "bad"}, "darn bad", "darn bad", "bad"},
    {"FirstRefusedWordInTheText", {"ugly", "bad"}, "bad and ugly", "bad and ugly", "bad"},
    {"RefuseWinsOverMask", {"-bad", "bad*"}, "bad", "bad", "bad"},
    {"RefuseEverything", {"*"}, "hello", "hello", "hello"},
    {"RefuseEverythingNoWords", {"*"}, "-- !", "-- !", ""},
    {"ExceptionKeepsAWord", {"-*ass*", "!class*"}, "classes pass", "classes ****", ""},
    {"ExceptionIsWholeWord", {"-*ass*", "!class"}, "classes", "*******", ""},
    {"ExceptionOfEverything", {"-*", "!*"}, "hi you", "hi you", ""},
    {"ExceptionAgainstRefusal", {"*ass*", "!bass"}, "bass", "bass", ""},
    {"CommentsAndBlanksIgnored", {"; -darn", "", "   "}, "darn", "darn", ""},
};

// The row names become test names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(WordFilter, Filter, ::testing::ValuesIn(kFilterCases),
                         [](const ::testing::TestParamInfo<FilterCase>& param) { return std::string(param.param.name); });

}  // namespace
