#!/usr/bin/env bash
# The wall on the web and in a feed, in real programs. Debian's chromium, headless, lays out
# the web page, and the fragment inside pages of a site of its own (one with styles of the
# site's, one with the wall in a table's cell, which gives it no width), as a phone 375
# pixels wide and as a desktop 1280 wide (page_widths.py measures them through the DevTools
# protocol, the pages unchanged): the layout is the window's width (the viewport meta), the
# document is never wider than the window (no sideways scroll), the 80-column grid fits, its
# font is smaller on the phone, markup in a post stays text and runs nothing, and the
# fragment's styles reach neither the site's page, nor the site's styles the wall. Debian's
# python3-feedparser reads the Atom feed: well formed, one entry per post with the author and
# the lines as text (markup meant to run too), the same ids in a second export and after a
# new post.
#
# usage: web_export_test.sh [WALLNOTE-BINARY]
# Exit status 0 when every check passes, 1 on the first failure (with a one-line reason), 77
# when chromium or python3-feedparser is missing.
set -u
source "$(dirname "$0")/e2e_lib.sh"

need chromium
python=/usr/bin/python3
[ -x "$python" ] && "$python" -c 'import feedparser' 2> /dev/null ||
  { echo "SKIP: python3-feedparser is not installed"; exit 77; }
use_binary "${1:-}"
make_work

cd "$work" || fail "no work folder"
"$python" "$e2e_dir/hostile_wall.py" --long-and-repeated || fail "cannot write the wall"

# --- the page and the fragment, laid out as a phone and a desktop

"$binary" wall.cfg --export html page.html || fail "--export html ended with $?"
"$binary" wall.cfg --export html-fragment fragment.html || fail "--export html-fragment ended with $?"
# A site's page that holds the fragment, with styles that would change the wall if they reached it.
{
  printf '<!DOCTYPE html>\n<html><head><meta charset="utf-8">\n'
  printf '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
  printf '<style>pre{font-size:40px}span,p{color:rgb(1, 2, 3)}.f12{font-size:30px;margin:0 2em}</style></head>\n'
  printf '<body><h1>Our BBS</h1><p id="site" class="f12">News of the site</p>\n'
  cat fragment.html
  printf '</body></html>\n'
} > site.html
# A site's page that gives the fragment no width of its own: a table's cell.
{
  printf '<!DOCTYPE html>\n<html><head><meta charset="utf-8">\n'
  printf '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
  printf '</head>\n<body><table><tr><td>\n'
  cat fragment.html
  printf '</td></tr></table></body></html>\n'
} > cell.html
measure='(() => {
  const grid = [...document.querySelectorAll(".wallnote pre, .wallnote header")];
  const pre = document.querySelector(".wallnote pre");
  const site = document.getElementById("site");
  return {scroll: document.documentElement.scrollWidth, client: document.documentElement.clientWidth,
          inner: window.innerWidth, right: Math.max(...grid.map(e => e.getBoundingClientRect().right)),
          pre_scroll: pre.scrollWidth, pre_client: pre.clientWidth, font: parseFloat(getComputedStyle(pre).fontSize),
          pre_color: getComputedStyle(pre.querySelector(".f15")).color, title: document.title,
          ran: document.querySelectorAll("script, img, b").length, text: document.body.textContent,
          site_color: site ? getComputedStyle(site).color : "", site_font: site ? getComputedStyle(site).fontSize : ""};
})()'
for page in page site cell; do
  for view in 375:mobile 1280:desktop; do
    timeout 120 "$python" "$e2e_dir/page_widths.py" "$work/profile" "file://$work/$page.html" "${view%:*}" "${view#*:}" \
      "$measure" > "widths_${page}_${view%:*}.json" 2>> chromium.log || fail "chromium did not lay out $page as $view"
  done
done
"$python" - << 'PY' || fail "a page is wider than the window, or the wall's styles leak"
import json
fonts = {}
for page in ("page", "site", "cell"):
    for width in (375, 1280):
        w = json.load(open(f"widths_{page}_{width}.json"))
        text = w.pop("text")
        where = f"{page} at {width}: {w}"
        assert w["inner"] == width, "the layout is not the window's width (the viewport meta): " + where
        assert w["scroll"] <= w["client"] <= width, "sideways scroll: " + where
        assert w["right"] <= w["client"], "the grid sticks out: " + where
        assert w["pre_scroll"] <= w["pre_client"], "the grid's rows stick out of it: " + where
        assert w["pre_color"] == "rgb(255, 255, 255)", "the site's styles reach the wall: " + where
        assert w["ran"] == 0 and "owned" not in w["title"], "markup of a post ran: " + where
        assert "</style><script>document.title='owned'</script>" in text and "From: Mallory <img" in text, where
        assert "Test <BBS>" in text and "exported" in text, "no heading: " + where
        if page == "site":
            assert w["site_color"] == "rgb(1, 2, 3)" and w["site_font"] == "30px", "the wall's styles leak: " + where
        fonts[page, width] = w["font"]
for page in ("page", "site", "cell"):
    assert fonts[page, 1280] == 16, fonts
    assert 6 <= fonts[page, 375] < 8, "the font does not follow the width: " + str(fonts)
PY

# --- the feed

"$binary" wall.cfg --export atom first.atom || fail "--export atom ended with $?"
"$binary" wall.cfg --export atom second.atom || fail "the second --export atom ended with $?"
printf 'Zed\r\nnew post\r\n\r\n' >> wnote.dat
"$binary" wall.cfg --export atom third.atom || fail "the third --export atom ended with $?"
"$python" - << 'PY' || fail "feedparser does not read the feed as the wall"
import feedparser
feeds = [feedparser.parse(name) for name in ("first.atom", "second.atom", "third.atom")]
for feed in feeds:
    assert not feed.bozo, feed.bozo_exception
    assert feed.version == "atom10", feed.version
assert feeds[0].feed.title == "Test <BBS> - Wallnote", feeds[0].feed.title
first, second, third = ([entry.id for entry in feed.entries] for feed in feeds)
assert len(first) == 6 and len(set(first)) == 6, first
assert first == second, "the ids changed between two exports"
assert third[1:] == first and third[0] not in first, "a new post changed the old ids"
entries = {entry.author: entry for entry in feeds[0].entries}
mallory = entries["Mallory <img src=x onerror=document.body.innerHTML='owned'>"]
assert mallory.title == "</style><script>document.title='owned'</script>", mallory.title
assert mallory.content[0].type == "text/plain", mallory.content[0].type
assert mallory.content[0].value == "</style><script>document.title='owned'</script>\n<b>bold?</b>", mallory.content
amber = [entry for entry in feeds[0].entries if entry.author == "Amber"]
assert len(amber) == 2 and amber[0].content[0].value == "Hello & welcome\n\"quoted\" and 'single'", amber
text = "".join(entries[name].content[0].value for name in ("Every byte", "Every byte too")).replace("\n", "")
# feedparser strips a value's ends, and the glyph of byte 0, which starts the first line, is a space
assert len(text) == 253 + 3 - 1 and all(ord(c) >= 0x20 for c in text), len(text)
assert "\u263a" in text and "\u2550" in text and "\u00e9" in text, "code page 437 glyphs"
assert all(entry.updated_parsed for entry in feeds[0].entries), "an entry without a date"
PY

echo PASS
