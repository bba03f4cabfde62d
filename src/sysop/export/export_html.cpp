#include "sysop/export/export_html.h"

#include <cstdint>
#include <string_view>

#include "host/pc_text_attribute.h"
#include "wall/post_frame.h"

namespace wall {

namespace {

// The PC's sixteen text colours as a VGA draws them.
constexpr const char* kPcPalette[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                        "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                        "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

// Every rule of the wall's styles starts with this, so that a page the wall is put into and
// the wall never style each other.
constexpr std::string_view kRoot = ".wallnote";

// The grid's font: 80 columns of a monospace font, whose glyphs are about 0.6 of its size
// wide, fill 48 sizes; 50 leaves room for a font a little wider, so the grid fits its box at
// any width (a phone's too) without sideways scrolling, and never grows past 16 pixels. The
// box is the wall's own element where the browser knows container units, else the window.
constexpr std::string_view kGridFont =
    "font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",monospace;font-weight:normal;font-style:normal;"
    "line-height:1.15;letter-spacing:normal;word-spacing:normal;text-transform:none;"
    "font-size:min(16px,calc((100vw - 16px) / 50));font-size:min(16px,calc(100cqw / 50));";

// A door colour, taken as the door takes it (the number as a text attribute).
std::uint8_t AttributeOf(int color) { return static_cast<std::uint8_t>(color & 0xFF); }

// The start of a run of markup in a door colour's foreground.
std::string ForegroundSpan(int color) {
  return "<span class=\"f" + std::to_string(host::ForegroundOf(AttributeOf(color))) + "\">";
}

// A run of text in a door colour: a foreground on background 0.
std::string Colored(int color, std::string_view cp437) {
  const std::uint8_t attribute = AttributeOf(color);
  return "<span class=\"f" + std::to_string(host::ForegroundOf(attribute)) + " b" +
         std::to_string(host::BackgroundOf(attribute)) + "\">" + MarkupText(cp437) + "</span>";
}

std::string StyleSheet() {
  const std::string root(kRoot);
  // The wall's element is the box its grid's font follows. As a box of inline-size containment
  // it has no width of its own content: where a site's page gives it none (a table cell, a
  // float), it takes the width of the grid at 16 pixels, or less in a narrow window.
  std::string css = root + "{container-type:inline-size;" +
                    "contain-intrinsic-inline-size:min(800px,calc(100vw - 48px));" +
                    "box-sizing:border-box;margin:0;padding:8px;color:#aaaaaa;background:#000000;text-align:left}";
  css += root + " header," + root + " pre{display:block;margin:0;padding:0;width:80ch;max-width:100%;" +
         "white-space:pre;color:inherit;background:#000000;" + std::string(kGridFont) + "}";
  // One empty row below the heading keeps the posts on the grid's rows.
  css += root + " header{margin-bottom:1.15em}";
  css += root + " h1," + root + " p{margin:0;padding:0;font:inherit;color:inherit}";
  // A run takes nothing from the styles of a page the wall is put into but its colours.
  css += root + " span," + root + " time{margin:0;padding:0;border:0;font:inherit;letter-spacing:inherit;" +
         "word-spacing:inherit;text-transform:inherit;vertical-align:baseline}";
  for (int n = 0; n < 16; ++n) css += root + " .f" + std::to_string(n) + "{color:" + kPcPalette[n] + "}";
  for (int n = 0; n < 8; ++n) css += root + " .b" + std::to_string(n) + "{background:" + kPcPalette[n] + "}";
  return css;
}

// "YYYY-MM-DDTHH:MM:SS" as a reader writes it, to the minute.
std::string ReadableTime(std::string_view iso) {
  std::string text(iso.substr(0, 16));
  if (text.size() > 10 && text[10] == 'T') text[10] = ' ';
  return text;
}

// The BBS's name, then the wall's name and when it was exported, in the wall's colours.
std::string Heading(const ExportedWall& wall) {
  std::string out = "<header><h1>" + Colored(wall.author_color, wall.bbs_name) + "</h1><p>";
  out += Colored(wall.from_label_color, WallName(wall));
  out += ForegroundSpan(wall.message_color) + " exported <time datetime=\"" + MarkupText(wall.exported_at) + "\">" +
         MarkupText(ReadableTime(wall.exported_at)) + "</time></span></p></header>";
  return out;
}

// The row under a post's lines that says when it reached the wall, in UTC.
std::string DateRow(int color, std::int64_t reached_at) {
  const std::string when = UtcTimeText(reached_at);
  return "\n" + ForegroundSpan(color) + "<time datetime=\"" + when + "\">" + ReadableTime(when) + " UTC</time></span>";
}

std::string Posts(const ExportedWall& wall) {
  std::string out;
  for (std::size_t n = 0; n < wall.posts.size(); ++n) {
    const PostRecord& post = wall.posts[n];
    const std::string_view author = post.Author.view();
    const std::size_t fill = HeaderFillBytes(author.size());
    out += Colored(wall.box_color, std::string(kLeadRuleBytes, kDoubleRule) + " ");
    out += Colored(wall.from_label_color, kFromLabel);
    out += Colored(wall.author_color, std::string(author) + " ");
    out += Colored(wall.box_color, std::string(fill + 1, kDoubleRule));
    out += "\n" + Colored(wall.message_color, post.Line1.view());
    out += "\n" + Colored(wall.message_color, post.Line2.view());
    if (wall.inter_bbs_mode) out += "\n" + Colored(wall.message_color, post.Origin.view());
    if (const std::optional<std::int64_t> reached_at = PostReachedAt(wall, n)) {
      out += DateRow(wall.from_label_color, *reached_at);
    }
    out += "\n" + Colored(wall.box_color, std::string(kClosingRuleBytes, kDoubleRule));
    out += "\n";
  }
  return out;
}

}  // namespace

std::string MarkupText(std::string_view cp437) {
  std::string out;
  for (const char c : GlyphText(cp437)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string FormatWallHtmlFragment(const ExportedWall& wall) {
  return "<div class=\"" + std::string(kRoot.substr(1)) + "\">\n<style>" + StyleSheet() + "</style>\n" +
         Heading(wall) + "\n<pre class=\"wall\">" + Posts(wall) + "</pre>\n</div>\n";
}

std::string FormatWallHtml(const ExportedWall& wall) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
      "<meta name=\"generator\" content=\"Wallnote\">\n<title>";
  out += MarkupText(wall.bbs_name);
  out += "</title>\n<style>html,body{margin:0;background:#000000}</style>\n</head>\n<body>\n";
  out += FormatWallHtmlFragment(wall);
  out += "</body>\n</html>\n";
  return out;
}

}  // namespace wall
