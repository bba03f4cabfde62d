#include "sysop/export/export_ans.h"

#include <cstdint>
#include <string_view>

#include "door/output.h"
#include "host/ascii.h"
#include "wall/post_frame.h"

namespace wall {

namespace {

constexpr int kLineEndColor = 7;  // light grey on black, as the door writes a line end
constexpr std::string_view kClearAndHome = "\x1b[2J\x1b[1;1H";
constexpr std::string_view kLineEnd = "\r\n";

// The door's output of one post, with the colour state of its writes.
class AnsWriter {
 public:
  void SetColor(int foreground) {
    color_ = foreground;
    out_ += door::AnsiColorSequence(foreground).view();
  }
  void Write(std::string_view cp437) {
    out_ += host::ascii::WithControlBytesShown(cp437);
  }
  // As DoorWriteLine: the text, the line end in light grey, the colour again.
  void WriteLine(std::string_view cp437) {
    Write(cp437);
    const int remembered = color_;
    SetColor(kLineEndColor);
    out_ += kLineEnd;
    SetColor(remembered);
  }
  void Raw(std::string_view bytes) { out_ += bytes; }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
  int color_ = kLineEndColor;
};

}  // namespace

std::string FormatWallAns(const ExportedWall& wall) {
  AnsWriter out;
  out.SetColor(kLineEndColor);
  out.Raw(kClearAndHome);
  for (const PostRecord& post : wall.posts) {
    const std::string_view author = post.Author.view();
    out.SetColor(wall.box_color);
    out.Write(std::string(kLeadRuleBytes, kDoubleRule) + " ");
    out.SetColor(wall.from_label_color);
    out.Write(kFromLabel);
    out.SetColor(wall.author_color);
    out.Write(author);
    out.Write(" ");
    out.SetColor(wall.box_color);
    const std::size_t fill = HeaderFillBytes(author.size());
    out.Write(std::string(fill, kDoubleRule));
    out.WriteLine(std::string(1, kDoubleRule));
    out.SetColor(wall.message_color);
    out.WriteLine(post.Line1.view());
    out.WriteLine(post.Line2.view());
    if (wall.inter_bbs_mode) out.WriteLine(post.Origin.view());
    out.SetColor(wall.box_color);
    out.WriteLine(std::string(kClosingRuleBytes, kDoubleRule));
  }
  out.SetColor(kLineEndColor);
  return out.Take();
}

}  // namespace wall
