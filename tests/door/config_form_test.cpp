#include "door/config_form.h"

#include <string>

#include <gtest/gtest.h>

namespace door {
namespace {

struct FormCase {
  const char* name;
  std::string bytes;
  bool fifteen_lines;
};

class ConfigForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(ConfigForm, TheFirstWordFromLineFiveOnTellsTheForms) {
  EXPECT_EQ(IsFifteenLineForm(GetParam().bytes), GetParam().fifteen_lines);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigForm,
    ::testing::Values(
        FormCase{"example", "GAP\r\n.\r\nDemo\r\nline 4\r\n0       locked\r\ninbound\r\n", true},
        // under /L line 1 is never read: a header there still leaves the locked speed
        FormCase{"header_on_line_1", "[wallnote]\n.\nDemo\n\n0\n", true},
        FormCase{"blank_line_5_number_after", "GAP\n.\nDemo\n\n\n  \t 38400\n", true},
        FormCase{"hex_speed", "GAP\n.\nDemo\n\n$2580\n", true},
        FormCase{"ends_before_line_5", "GAP\n.\nDemo\n", true},
        FormCase{"ctrl_z_before_line_5", "GAP\n.\x1a\n\n\nbbs_type = GAP\n", true},
        FormCase{"lone_cr_ends_lines", "GAP\r.\rDemo\r\r0\r", true},
        FormCase{"settings_file", "; a\n; b\n; c\n[wallnote]\nbbs_type = GAP\n", false},
        FormCase{"section_on_line_5", "; a\n; b\n; c\n; d\n[wallnote]\n", false},
        FormCase{"comment_on_line_5", "[wallnote]\nbbs_type = GAP\n\n\n; drop folder\ndrop_dir = .\n", false},
        FormCase{"key_on_line_5", "[wallnote]\na = 1\nb = 2\nc = 3\nmax_posts = 9\n", false},
        // an LF right after CR LF is a character of the next line: line 5 starts later
        FormCase{"lf_after_crlf", "; a\r\n\n; b\r\n\n[w]\r\n\n0\r\n", true},
        FormCase{"speed_past_32_bits", "GAP\n.\nDemo\n\n99999999999\n", false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ConfigurationLines, TakesTheLinesAsTheDoorsReaderDoes) {
  const std::vector<std::string> lines = ConfigurationLines("GAP\r\n.\rDemo\nfour\r\n\nx" + std::string(300, 'y'), 7);
  ASSERT_EQ(lines.size(), 7U);
  EXPECT_EQ(lines[0], "GAP");
  EXPECT_EQ(lines[1], ".");
  EXPECT_EQ(lines[2], "Demo");
  EXPECT_EQ(lines[3], "four");
  // the LF right after CR LF starts the next line; a line keeps 255 bytes
  EXPECT_EQ(lines[4], "\nx" + std::string(253, 'y'));
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], "");
}

}  // namespace
}  // namespace door
