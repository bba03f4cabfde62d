// The wall on the web and in a feed: the page's heading, viewport and dates, the fragment
// whose styles name only its own element, and the Atom feed, whose ids stay the same across
// exports and tell equal posts apart, and whose dates come from the record or, without one,
// from the wall file's last change.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "harness/session.h"
#include "sysop/export/wall_export.h"
#include "sysop/wall_command_test.h"

namespace {

using testing_support::DosLines;

// The two instants lie 29,229 seconds apart, kMorning first, so a test can put a post's date
// before or after the wall file's change by swapping them.
constexpr std::int64_t kChangedAt = 1772719629;  // 2026-03-05T14:07:09Z
constexpr std::int64_t kMorning = 1772690400;    // 2026-03-05T06:00:00Z

wall::PostRecord Post(const char* author, const char* line1, const char* line2) {
  wall::PostRecord post;
  post.Author = author;
  post.Line1 = line1;
  post.Line2 = line2;
  return post;
}

// Posts run oldest first, so Mike's is the newer. Without post_facts both are undated until a test
// adds some. The four colours differ, so a class such as f12 or f15 in the output tells which part
// of the wall was drawn.
wall::ExportedWall SmallWall() {
  wall::ExportedWall exported;
  exported.bbs_name = "Test BBS";
  exported.exported_at = "2026-03-05T15:07:09";
  exported.changed_at = kChangedAt;
  exported.box_color = 12;
  exported.from_label_color = 11;
  exported.author_color = 14;
  exported.message_color = 15;
  exported.posts = {Post("Amber", "first", "one"), Post("Mike", "second", "two")};
  return exported;
}

// A message line as the page draws it.
std::string Colored15(const std::string& text) { return "<span class=\"f15 b0\">" + text + "</span>"; }

// The text of every element `name` of a feed, in order.
std::vector<std::string> Elements(const std::string& feed, const std::string& name) {
  std::vector<std::string> found;
  // The pattern takes only elements without attributes or child elements, so the feed's titles,
  // which carry a type attribute, cannot be read with it. The text comes back still escaped.
  const std::regex element("<" + name + ">([^<]*)</" + name + ">");
  for (auto it = std::sregex_iterator(feed.begin(), feed.end(), element); it != std::sregex_iterator(); ++it) {
    found.push_back((*it)[1]);
  }
  return found;
}

// The ids of a feed's entries (its first id is the feed's own).
std::vector<std::string> EntryIds(const std::string& feed) {
  std::vector<std::string> ids = Elements(feed, "id");
  // Relies on the feed writing its own id ahead of its entries. Erasing from an empty vector would
  // be undefined, hence the check.
  if (!ids.empty()) ids.erase(ids.begin());
  return ids;
}

class WebExport : public wall_command_test::WallCommandTest {
 protected:
  WebExport() {
    host.SetStartTime(host::LocalDateTime{2026, 3, 5, 15, 7, 9});
    // The board's name holds angle brackets so that the exports have to escape it. The numbers 12,
    // 11, 14 and 15 are the same box, label, author and message colours as in SmallWall.
    folder.Write("wall.cfg", DosLines({"GAP", "DROP", "Test <BBS>", "unused", "0", "IN", "OUT", "NET", "0", "12", "11",
                                       "14", "15", "20", "N"}));
    WriteWall({"Amber", "one", "two", "Mike", "three", "four"});
  }
  // Writes wnote.dat with the time stamp kChangedAt.
  void WriteWall(const std::vector<std::string>& lines) {
    folder.Write("wnote.dat", DosLines(lines));
    // The stamp is set after the write, because writing moves the file's modification time to the
    // present. Once it is fixed, dates taken from the wall file can be compared with literal text.
    const timespec times[2] = {{kChangedAt, 0}, {kChangedAt, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (folder.path() / "wnote.dat").c_str(), times, 0), 0);
  }
  std::string Export(const std::string& format) {
    // EXPECT rather than ASSERT, since ASSERT returns without a value and would not compile in a
    // function that returns a string.
    EXPECT_EQ(Command({"--export", format}), 0) << notice;
    return output;
  }
};

TEST(UtcTimeText, GivesTheCivilDateAndTimeInUtc) {
  struct Case {
    std::int64_t seconds;
    const char* text;
  };
  // -1 has to round down to the day before, at second 86,399 of it, and not toward zero. 951868799
  // is the last second of the leap day in 2000, and 4102444799 is past 2,147,483,647, the largest
  // signed 32-bit number.
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z"},          {-1, "1969-12-31T23:59:59Z"},
      {951868799, "2000-02-29T23:59:59Z"},  {kChangedAt, "2026-03-05T14:07:09Z"},
      {4102444799, "2099-12-31T23:59:59Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(wall::UtcTimeText(c.seconds), c.text) << c.seconds;
}

TEST(ExportFormatOfPath, KnowsTheFeedAndNamesNoFileAFragment) {
  struct Case {
    const char* path;
    std::optional<wall::ExportFormat> format;
  };
  // Only the last extension of the file name counts, in capitals or not; a dot in a folder's name
  // gives none. No path selects the fragment, which is reached by its format name alone, as
  // checked below.
  const Case cases[] = {
      {"www/wall.atom", wall::ExportFormat::kAtom},   {"WALL.ATOM", wall::ExportFormat::kAtom},
      {"wall.html", wall::ExportFormat::kHtml},       {"wall.htm", wall::ExportFormat::kHtml},
      {"wall.html-fragment", std::nullopt},           {"wall.atom.txt", std::nullopt},
      {"atom", std::nullopt},                         {"feeds.atom/wall", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(wall::ExportFormatOfPath(c.path), c.format) << c.path;
  EXPECT_EQ(wall::ExportFormatNamed("HTML-Fragment"), wall::ExportFormat::kHtmlFragment);
  EXPECT_EQ(wall::ExportFormatNamed("Atom"), wall::ExportFormat::kAtom);
}

TEST_F(WebExport, ThePageHasAViewportAndAHeadingInTheWallsColours) {
  const std::string page = Export("html");
  EXPECT_NE(page.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"), std::string::npos);
  // The datetime attribute keeps the seconds, while the text for the reader stops at the minute
  // and has a blank in place of the T.
  EXPECT_NE(page.find("<header><h1><span class=\"f14 b0\">Test &lt;BBS&gt;</span></h1><p><span class=\"f11 b0\">"
                      "Wallnote</span><span class=\"f15\"> exported <time datetime=\"2026-03-05T15:07:09\">"
                      "2026-03-05 15:07</time></span></p></header>"),
            std::string::npos)
      << page;
  EXPECT_LT(page.find("</header>"), page.find("From: "));
  // 100cqw is the container's full width, so the font is a fiftieth of it up to 16 pixels: a width
  // of 400 pixels gives 8, and from 800 on it stays at 16.
  EXPECT_NE(page.find("font-size:min(16px,calc(100cqw / 50))"), std::string::npos) << "the font follows the width";
  // A post's date row ends in UTC and the heading's time does not, so this search can only hit a
  // date row.
  EXPECT_EQ(page.find(" UTC<"), std::string::npos) << "no post has a record, so none has a date";

  WriteWall({"Owl", "a", "b", "*Origin: Far BBS 9:870/2"});
  ASSERT_EQ(Command({"--export", "html", "IBBS"}), 0) << notice;
  EXPECT_NE(output.find(">Wallnote InterBBS</span>"), std::string::npos);
}

TEST(WebExportFormat, ADatedPostHasItsDateUnderItsLinesAndAnUndatedOneNone) {
  struct Case {
    const char* name;
    std::vector<wall::ExportedPostFacts> facts;
    std::vector<std::string> dates;  // the date rows, oldest post first
    const char* after;               // the line that the one date row follows
  };
  // Facts pair with posts by index. In "the newer dated" entry 0 has no date and entry 1 has one,
  // so the row is Mike's and follows "two". In the last case the single entry is Amber's, and
  // Mike, past the end of the list, counts as undated. A time of 0 is a real date in 1970, not a
  // missing one.
  const Case cases[] = {
      {"no record", {}, {}, ""},
      {"the newer dated", {{std::nullopt, ""}, {kMorning, "9:870/2"}}, {"2026-03-05T06:00:00Z"}, "two"},
      {"both dated", {{0, ""}, {kMorning, ""}}, {"1970-01-01T00:00:00Z", "2026-03-05T06:00:00Z"}, ""},
      {"fewer facts than posts", {{kMorning, ""}}, {"2026-03-05T06:00:00Z"}, "one"},
  };
  // The line breaks at both ends make sure that the row stands on a line of its own. Group 1 is
  // the machine's form of the time and group 2 the reader's.
  const std::regex row("\n<span class=\"f11\"><time datetime=\"([0-9T:Z-]+)\">([0-9 :-]+) UTC</time></span>\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wall::ExportedWall exported = SmallWall();
    exported.post_facts = c.facts;
    for (const wall::ExportFormat format : {wall::ExportFormat::kHtml, wall::ExportFormat::kHtmlFragment}) {
      const std::string page = wall::FormatWall(exported, format);
      std::vector<std::string> dates;
      for (auto it = std::sregex_iterator(page.begin(), page.end(), row); it != std::sregex_iterator(); ++it) {
        std::string readable = (*it)[1];
        dates.push_back(readable);
        // Index 10 is the T: "2026-03-05T06:00:00Z" becomes "2026-03-05 06:00:00Z", whose first 16
        // characters are the "2026-03-05 06:00" that the reader sees.
        readable[10] = ' ';
        EXPECT_EQ((*it)[2], readable.substr(0, 16));
      }
      EXPECT_EQ(dates, c.dates);
      if (c.dates.size() != 1) continue;
      std::smatch found;
      ASSERT_TRUE(std::regex_search(page, found, row));
      const std::string line_above = Colored15(c.after);
      // The match begins with the line break that ends the line above, so the characters just
      // before its position are the end of that line.
      EXPECT_EQ(page.substr(static_cast<std::size_t>(found.position(0)) - line_above.size(), line_above.size()),
                line_above)
          << "the row is right under the post's last line";
      // The 24 bytes are 21 for the opening tag in the box colour and 3 for one box-drawing
      // character in UTF-8.
      EXPECT_EQ(page.substr(static_cast<std::size_t>(found.position(0) + found.length(0)), 24),
                "<span class=\"f12 b0\">\xE2\x95\x90") << "and the post's closing rule right under it";
    }
  }
}

TEST_F(WebExport, TheFragmentIsOneElementWhoseStylesNameOnlyIt) {
  const std::string fragment = Export("html-fragment");
  ASSERT_EQ(fragment.rfind("<div class=\"wallnote\">\n<style>", 0), 0u) << fragment;
  EXPECT_EQ(fragment.substr(fragment.size() - 7), "</div>\n");
  // The first closing div is also the last, so no other div is nested in the fragment or follows
  // it.
  EXPECT_EQ(fragment.find("</div>"), fragment.size() - 7) << "one element";
  for (const char* page_part : {"<html", "<head>", "<body", "<meta", "<title", "<!DOCTYPE"}) {
    EXPECT_EQ(fragment.find(page_part), std::string::npos) << page_part;
  }
  const std::size_t start = fragment.find("<style>") + 7;
  const std::string css = fragment.substr(start, fragment.find("</style>") - start);
  // The pattern knows flat rules only. A nested block, such as a media query, would leave its
  // outer braces behind, and the check for leftover text after the loop would fail.
  const std::regex rule("([^{}]+)\\{[^{}]*\\}");
  int rules = 0;
  for (auto it = std::sregex_iterator(css.begin(), css.end(), rule); it != std::sregex_iterator(); ++it, ++rules) {
    const std::string selectors = (*it)[1];
    const std::regex selector("[^,]+");
    const auto end = std::sregex_iterator();
    for (auto one_match = std::sregex_iterator(selectors.begin(), selectors.end(), selector); one_match != end;
         ++one_match) {
      const std::string one = (*one_match)[0];
      // The blank after the class name matters: it limits the rule to what is inside the element
      // and keeps a longer class such as .wallnotes from passing.
      EXPECT_TRUE(one == ".wallnote" || one.rfind(".wallnote ", 0) == 0) << one;
    }
  }
  EXPECT_GT(rules, 24);
  EXPECT_EQ(std::regex_replace(css, rule, ""), "") << "every rule was read";
  EXPECT_NE(fragment.find("From: </span><span class=\"f14 b0\">Amber"), std::string::npos);
  EXPECT_NE(Export("html").find(fragment), std::string::npos) << "the page holds the fragment";
}

TEST_F(WebExport, TheFeedHasAnEntryPerPostNewestFirstDatedAtTheWallsChange) {
  WriteWall({"Amber <a@b>", "one & <b>two</b>", "\"quoted\" 'too'", "Mike", "three", "four"});
  const std::string feed = Export("atom");
  EXPECT_EQ(feed.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n", 0),
            0u);
  EXPECT_NE(feed.find("<title type=\"text\">Test &lt;BBS&gt; - Wallnote</title>"), std::string::npos);
  EXPECT_EQ(Elements(feed, "name"), (std::vector<std::string>{"Mike", "Amber &lt;a@b&gt;"}));
  // One time is the feed's own and two are the entries'. With no dated post, all three are the
  // wall file's change.
  EXPECT_EQ(Elements(feed, "updated"), std::vector<std::string>(3, "2026-03-05T14:07:09Z"));
  EXPECT_EQ(Elements(feed, "published"), std::vector<std::string>{}) << "no post has a record";
  EXPECT_NE(feed.find("<content type=\"text\">one &amp; &lt;b&gt;two&lt;/b&gt;\n&quot;quoted&quot; &#39;too&#39;"
                      "</content>"),
            std::string::npos)
      << feed;
  EXPECT_NE(feed.find("<title type=\"text\">three</title>"), std::string::npos);
  const std::vector<std::string> ids = EntryIds(feed);
  ASSERT_EQ(ids.size(), 2u);
  for (const std::string& id : Elements(feed, "id")) {
    // The 5 that opens the third group marks a UUID computed from a name, so equal input gives an
    // equal id. The 8, 9, a or b that opens the fourth is the UUID variant.
    EXPECT_TRUE(std::regex_match(id, std::regex("urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                                "[0-9a-f]{12}")))
        << id;
  }
  EXPECT_EQ(Export("atom"), feed) << "a second export of the same wall is the same feed";

  // ids[0] is Mike's, since the newest entry comes first. Removing Amber's post moves his from
  // second to first place in the file, so the check shows that an id does not depend on the place.
  ASSERT_EQ(Command({"--remove", "1"}), 0) << notice;
  EXPECT_EQ(EntryIds(Export("atom")), std::vector<std::string>{ids[0]}) << "Mike keeps his id";
}

TEST(WebExportFormat, EqualPostsHaveIdsOfTheirOwnThatANewerEqualPostLeavesAlone) {
  wall::ExportedWall exported = SmallWall();
  exported.posts = {Post("Amber", "hi", ""), Post("Amber", "hi", "")};
  const std::vector<std::string> two = EntryIds(wall::FormatWall(exported, wall::ExportFormat::kAtom));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NE(two[0], two[1]);
  exported.posts.push_back(Post("Amber", "hi", ""));
  const std::vector<std::string> three = EntryIds(wall::FormatWall(exported, wall::ExportFormat::kAtom));
  ASSERT_EQ(three.size(), 3u);
  // If equal posts were numbered from the newest, the older two would go from 0 and 1 to 1 and 2,
  // and this would fail. Comparing sets leaves their order aside.
  EXPECT_EQ(std::set<std::string>(three.begin() + 1, three.end()), std::set<std::string>(two.begin(), two.end()))
      << "the older two keep theirs; the newest entry comes first";
  EXPECT_EQ(std::set<std::string>(three.begin(), three.end()).size(), 3u);

  struct Case {
    const char* name;
    void (*change)(wall::ExportedWall&);
  };
  // Each change is made to a copy of the same wall with one post. Moving "hi" to the second line
  // shows that the lines count separately: simply run together, they would read the same.
  const Case changes[] = {
      {"another BBS", [](wall::ExportedWall& w) { w.bbs_name = "Other BBS"; }},
      {"InterBBS", [](wall::ExportedWall& w) { w.inter_bbs_mode = true; }},
      {"another author", [](wall::ExportedWall& w) { w.posts[0].Author = "Amber2"; }},
      {"the text moved between lines", [](wall::ExportedWall& w) { w.posts[0] = Post("Amber", "", "hi"); }},
      {"a date", [](wall::ExportedWall& w) { w.post_facts = {{kMorning, ""}}; }},
  };
  wall::ExportedWall one = SmallWall();
  one.posts = {Post("Amber", "hi", "")};
  const std::string base = EntryIds(wall::FormatWall(one, wall::ExportFormat::kAtom)).at(0);
  for (const Case& c : changes) {
    wall::ExportedWall changed = one;
    c.change(changed);
    EXPECT_NE(EntryIds(wall::FormatWall(changed, wall::ExportFormat::kAtom)).at(0), base) << c.name;
  }
  wall::ExportedWall later = one;
  later.exported_at = "2027-01-01T00:00:00";
  later.changed_at = kChangedAt + 3600;
  later.box_color = 9;
  EXPECT_EQ(EntryIds(wall::FormatWall(later, wall::ExportFormat::kAtom)).at(0), base)
      << "neither the time of the export nor the colours change an id";
}

TEST(WebExportFormat, AnEntrysTitleIsItsFirstLineOrElseItsSecond) {
  wall::ExportedWall exported = SmallWall();
  exported.posts = {Post("Amber", "", "only the second"), Post("Mike", "", "")};
  const std::string feed = wall::FormatWall(exported, wall::ExportFormat::kAtom);
  EXPECT_NE(feed.find("<title type=\"text\">only the second</title>"), std::string::npos) << feed;
  // Atom requires a title in every entry, so a post with two blank lines still gets the element,
  // left empty.
  EXPECT_NE(feed.find("<title type=\"text\"></title>"), std::string::npos) << feed;
}

TEST(WebExportFormat, ADatedPostIsPublishedAtItsDateAndTheFeedUpdatedAtTheLatest) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> changed_at;
    std::vector<wall::ExportedPostFacts> facts;
    std::vector<std::string> updated;  // the feed's, then the newest entry's, then the older's
    std::vector<std::string> published;
  };
  // The feed's time is the latest of the file's change and the posts' dates, and an undated entry
  // takes that time too. In the second case the file is from 06:00 and Mike's post from 14:07:09,
  // so Amber's undated entry also shows 14:07:09. With neither to go by, the time is second 0.
  // Only dated entries have a published element.
  const Case cases[] = {
      {"the older dated", kChangedAt, {{kMorning, ""}, {std::nullopt, ""}},
       {"2026-03-05T14:07:09Z", "2026-03-05T14:07:09Z", "2026-03-05T06:00:00Z"}, {"2026-03-05T06:00:00Z"}},
      {"a date after the wall file's", kMorning, {{std::nullopt, ""}, {kChangedAt, ""}},
       {"2026-03-05T14:07:09Z", "2026-03-05T14:07:09Z", "2026-03-05T14:07:09Z"}, {"2026-03-05T14:07:09Z"}},
      {"no wall file and no record", std::nullopt, {},
       {"1970-01-01T00:00:00Z", "1970-01-01T00:00:00Z", "1970-01-01T00:00:00Z"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wall::ExportedWall exported = SmallWall();
    exported.changed_at = c.changed_at;
    exported.post_facts = c.facts;
    const std::string feed = wall::FormatWall(exported, wall::ExportFormat::kAtom);
    EXPECT_EQ(Elements(feed, "updated"), c.updated);
    EXPECT_EQ(Elements(feed, "published"), c.published);
  }
}

TEST_F(WebExport, TheFeedFileFollowsAChangeOfTheWall) {
  // The path's extension chooses the feed. No export is asked for in the command below: the
  // removal itself leads to the file being written.
  settings.environment["WALLNOTE_EXPORT"] = (folder.path() / "wall.atom").string();
  ASSERT_EQ(Command({"--remove", "1"}), 0) << notice;
  const std::string feed = folder.Read("wall.atom");
  EXPECT_EQ(Elements(feed, "name"), std::vector<std::string>{"Mike"}) << feed;
}

}  // namespace
