#!/usr/bin/env bash
# The exported wall in real programs: the JSON document read by Python's json module, and the
# web page opened in Debian's chromium, headless. The page's DOM gives the posts' text in
# order and unchanged, also for posts that hold markup meant to run (<img onerror>,
# </style><script>), so nothing on the page ran; a screenshot shows the configured frame
# colour where the frames are and not on the message rows.
#
# usage: export_test.sh [WALLNOTE-BINARY]
# Exit status 0 when every check passes, 1 on the first failure (with a one-line reason), 77
# when chromium, or python3 with PIL, is missing.
set -u
source "$(dirname "$0")/e2e_lib.sh"

need chromium
python=/usr/bin/python3
[ -x "$python" ] && "$python" -c 'import PIL' 2> /dev/null || { echo "SKIP: python3-pil is not installed"; exit 77; }
use_binary "${1:-}"
make_work

cd "$work" || fail "no work folder"
"$python" "$e2e_dir/hostile_wall.py" || fail "cannot write the wall"

"$binary" wall.cfg --export json > wall.json || fail "--export json ended with $?"
"$python" - << 'PY' || fail "the JSON document is not what was exported"
import json
doc = json.load(open("wall.json", encoding="utf-8"))
assert doc["format"] == "wallnote-wall" and doc["bbs"] == "Test <BBS>" and doc["interbbs"] is False, doc
authors = [post["author"] for post in doc["posts"]]
assert authors == ["Amber", "Mallory <img src=x onerror=document.body.innerHTML='owned'>", "Every byte",
                   "Every byte too"], authors
assert doc["posts"][0]["lines"] == ["Hello & welcome", '"quoted" and \'single\''], doc["posts"][0]
every = "".join(doc["posts"][2]["lines"] + doc["posts"][3]["lines"])
assert len(every) == 253 + 3, len(every)
assert all(ord(c) >= 0x20 for c in every), "a control character in the text"
assert "\u263a" in every and "\u2550" in every and "\u00e9" in every, "code page 437 glyphs"
PY

"$binary" wall.cfg --export html "$work/wall.html" || fail "--export html ended with $?"
chrome=(timeout 90 chromium --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir="$work/profile"
        --hide-scrollbars --force-device-scale-factor=1)
"${chrome[@]}" --dump-dom "file://$work/wall.html" > dom.html 2> chromium.log || fail "chromium --dump-dom failed"
"$python" - << 'PY' || fail "the page's DOM is not the posts' text"
from html.parser import HTMLParser
class Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.tags, self.text, self.title, self.in_title = [], [], "", False
    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        self.in_title = tag == "title"
    def handle_endtag(self, tag):
        self.in_title = False
    def handle_data(self, data):
        if self.in_title:
            self.title += data
        else:
            self.text.append(data)
page = Page()
page.feed(open("dom.html", encoding="utf-8").read())
assert "script" not in page.tags and "img" not in page.tags and "b" not in page.tags, page.tags
assert page.title == "Test <BBS>", page.title
text = "".join(page.text)
wanted = ["From: Amber", "Hello & welcome", '"quoted" and \'single\'',
          "From: Mallory <img src=x onerror=document.body.innerHTML='owned'>",
          "</style><script>document.title='owned'</script>", "<b>bold?</b>", "From: Every byte", "end"]
at = 0
for piece in wanted:
    found = text.find(piece, at)
    assert found >= 0, "missing or out of order: " + piece
    at = found + len(piece)
assert "owned" not in page.title
PY

"${chrome[@]}" --window-size=900,700 --screenshot="$work/shot.png" "file://$work/wall.html" >> chromium.log 2>&1 ||
  fail "chromium --screenshot failed"
"$python" - << 'PY' || fail "the screenshot does not show the frame colour where the frame is"
from PIL import Image
shot = Image.open("shot.png").convert("RGB")
width, height = shot.size
frame = (0xFF, 0x55, 0x55)
def reds(top, bottom):
    return sum(1 for y in range(int(top), int(bottom)) for x in range(width) if shot.getpixel((x, y)) == frame)
row = 16 * 1.15   # the page's line height; the grid starts 8 pixels down
heading = 3       # rows of the BBS's name, the wall's name and time, and an empty one
band = lambda n: (8 + row * (n + heading) + 2, 8 + row * (n + heading + 1) - 2)
header, line1, line2, rule = (reds(*band(n)) for n in range(4))
assert header > 200 and rule > 400, (header, rule)
assert all(reds(*band(n)) == 0 for n in range(-heading, 0)), "the heading is not in the frame colour"
assert line1 == 0 and line2 == 0, (line1, line2)
assert shot.getpixel((2, 2)) == (0, 0, 0), "black page"
PY

echo PASS
