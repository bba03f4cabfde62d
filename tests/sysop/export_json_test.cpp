// The JSON export's strings, one field at a time: what JSON must escape is escaped, and every
// code page 437 byte is its glyph.
#include "sysop/export/export_json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A case pairs raw code page 437 bytes with the exact JSON literal expected for them. The test
// puts the same bytes in the board name, author, first line and origin, then searches the document
// text for the literal, so a field that skips the escaping fails.
struct JsonTextCase {
  const char* name;
  std::string cp437;
  std::string json;  // the string as the document holds it, quotes included
};

// GoogleTest finds this by argument lookup and prints a failing case by its name instead of its
// raw bytes.
void PrintTo(const JsonTextCase& c, std::ostream* out) { *out << c.name; }

class JsonText : public ::testing::TestWithParam<JsonTextCase> {};

TEST_P(JsonText, IsOneJsonStringInEveryField) {
  const JsonTextCase& c = GetParam();
  wall::ExportedWall exported;
  exported.bbs_name = c.cp437;
  // The origin field appears only in InterBBS mode, and the expected post text includes it.
  exported.inter_bbs_mode = true;
  wall::PostRecord post;
  post.Author = std::string_view(c.cp437);
  post.Line1 = std::string_view(c.cp437);
  post.Line2 = "plain";
  post.Origin = std::string_view(c.cp437);
  exported.posts.push_back(post);
  const std::string document = wall::FormatWallJson(exported);
  EXPECT_NE(document.find("\"bbs\": " + c.json + ",\n"), std::string::npos) << document;
  EXPECT_NE(document.find("{\"author\": " + c.json + ", \"lines\": [" + c.json + ", \"plain\"], \"origin\": " + c.json +
                          ", \"reached_at\": null, \"origin_address\": null}"),
            std::string::npos)
      << document;
}

INSTANTIATE_TEST_SUITE_P(
    Export, JsonText,
    ::testing::Values(JsonTextCase{"Plain", "Amber", "\"Amber\""},
                      JsonTextCase{"Backslash", "C:\\BBS\\", "\"C:\\\\BBS\\\\\""},
                      JsonTextCase{"BackslashBeforeAQuote", "\\\"", "\"\\\\\\\"\""},
                      JsonTextCase{"Quote", "say \"hi\"", "\"say \\\"hi\\\"\""},
                      JsonTextCase{"SlashAsItIs", "a/b", "\"a/b\""},
                      JsonTextCase{"ControlBytesAsTheirGlyphs", "\x01\x1b", "\"\u263a\u2190\""},
                      JsonTextCase{"HighBytesAsTheirGlyphs", "\x82\xdb", "\"\u00e9\u2588\""}),
    [](const ::testing::TestParamInfo<JsonTextCase>& param) { return std::string(param.param.name); });

}  // namespace
