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

// HTML text of code page 437 bytes: glyphs, with the characters that mean something in HTML
// as character references.
std::string HtmlText(std::string_view cp437) {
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

// A run of text in a door colour: a foreground on background 0, taken as the door takes it
// (the number as a text attribute).
std::string Colored(int color, std::string_view cp437) {
  const auto attribute = static_cast<std::uint8_t>(color & 0xFF);
  return "<span class=\"f" + std::to_string(host::ForegroundOf(attribute)) + " b" +
         std::to_string(host::BackgroundOf(attribute)) + "\">" + HtmlText(cp437) + "</span>";
}

std::string StyleSheet() {
  std::string css =
      "html,body{margin:0;background:#000000}"
      "pre.wall{margin:0;padding:8px;width:80ch;font:16px/1.15 \"DejaVu Sans Mono\",\"Liberation Mono\",monospace;"
      "white-space:pre;color:#aaaaaa;background:#000000}";
  for (int n = 0; n < 16; ++n) css += ".f" + std::to_string(n) + "{color:" + kPcPalette[n] + "}";
  for (int n = 0; n < 8; ++n) css += ".b" + std::to_string(n) + "{background:" + kPcPalette[n] + "}";
  return css;
}

}  // namespace

std::string FormatWallHtml(const ExportedWall& wall) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
      "<meta name=\"generator\" content=\"Wallnote\">\n<title>";
  out += HtmlText(wall.bbs_name);
  out += "</title>\n<style>" + StyleSheet() + "</style>\n</head>\n<body>\n<pre class=\"wall\">";
  for (const PostRecord& post : wall.posts) {
    const std::string_view author = post.Author.view();
    const std::size_t fill = HeaderFillBytes(author.size());
    out += Colored(wall.box_color, std::string(kLeadRuleBytes, kDoubleRule) + " ");
    out += Colored(wall.from_label_color, kFromLabel);
    out += Colored(wall.author_color, std::string(author) + " ");
    out += Colored(wall.box_color, std::string(fill + 1, kDoubleRule));
    out += "\n" + Colored(wall.message_color, post.Line1.view());
    out += "\n" + Colored(wall.message_color, post.Line2.view());
    if (wall.inter_bbs_mode) out += "\n" + Colored(wall.message_color, post.Origin.view());
    out += "\n" + Colored(wall.box_color, std::string(kClosingRuleBytes, kDoubleRule));
    out += "\n";
  }
  out += "</pre>\n</body>\n</html>\n";
  return out;
}

}  // namespace wall
