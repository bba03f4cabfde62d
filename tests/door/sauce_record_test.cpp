// The SAUCE record at the end of an ANSI file: found, its width read, and the record, its
// comment block and the end-of-file byte before them cut from the picture.
#include "door/sauce_record.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// A SAUCE record: a character picture of the file type, the width, the comment lines.
std::string Record(int file_type, int width, int comments) {
  // Each replace below puts in as many bytes as it takes out, so the record keeps its exact length
  // and the untouched fields stay zero.
  std::string record(door::kSauceRecordBytes, '\0');
  record.replace(0, 7, "SAUCE00");
  record.replace(7, 5, "Title");
  record[94] = 1;
  record[95] = static_cast<char>(file_type);
  // The width is stored low byte first: 160 becomes A0 00 and 132 becomes 84 00. Low bytes above
  // 7F are negative where char is signed, so a reader has to widen them as unsigned.
  record[96] = static_cast<char>(width & 0xFF);
  record[97] = static_cast<char>(width >> 8);
  record[104] = static_cast<char>(comments);
  return record;
}

// A block is 5 + 64 * lines bytes, so two lines take 133.
std::string Comments(int lines) { return "COMNT" + std::string(64 * static_cast<std::size_t>(lines), 'c'); }

struct SauceCase {
  const char* name;
  std::string file;
  bool found;
  int width;
  std::string picture;
};
std::ostream& operator<<(std::ostream& out, const SauceCase& c) { return out << c.name; }

class SauceRecord : public ::testing::TestWithParam<SauceCase> {};

TEST_P(SauceRecord, IsCutFromThePicture) {
  const SauceCase& c = GetParam();
  const door::SauceFacts facts = door::ReadSauce(c.file);
  EXPECT_EQ(facts.found, c.found);
  EXPECT_EQ(facts.width_columns, c.width);
  // A file without a record must report its whole length here, since a count of 0 would give an
  // empty picture.
  EXPECT_EQ(c.file.substr(0, facts.picture_bytes), c.picture);
}

// The record that counts three comment lines would need 197 bytes before it, but only the four of
// "art" and the end-of-file byte are there, so just that byte is cut. The SAUCE01 file has a
// full-length record, so its version digits alone make it a plain picture.
INSTANTIATE_TEST_SUITE_P(
    Files, SauceRecord,
    ::testing::Values(SauceCase{"None", "art\r\n", false, 0, "art\r\n"},
                      SauceCase{"Empty", "", false, 0, ""},
                      SauceCase{"TheRecordAlone", Record(1, 80, 0), true, 80, ""},
                      SauceCase{"AfterTheEndOfFileByte", "art\x1a" + Record(1, 80, 0), true, 80, "art"},
                      SauceCase{"WithoutTheEndOfFileByte", "art" + Record(1, 160, 0), true, 160, "art"},
                      SauceCase{"WithComments", "art\x1a" + Comments(2) + Record(1, 80, 2), true, 80, "art"},
                      SauceCase{"CountedCommentsThatAreNotThere", "art\x1a" + Record(1, 80, 3), true, 80, "art"},
                      SauceCase{"ABinaryTypeGivesNoWidth", "art\x1a" + Record(5, 80, 0), true, 0, "art"},
                      SauceCase{"AnotherVersionIsNoRecord", "art" + std::string("SAUCE01") + Record(1, 80, 0).substr(7),
                                false, 0, "art" + std::string("SAUCE01") + Record(1, 80, 0).substr(7)},
                      SauceCase{"ShorterThanARecord", "SAUCE00", false, 0, "SAUCE00"}));

TEST(SauceWidth, OfARecordAlone) {
  EXPECT_EQ(door::SauceWidthColumns(Record(1, 132, 0)), 132);
  EXPECT_EQ(door::SauceWidthColumns("not a record"), 0);
}

}  // namespace
