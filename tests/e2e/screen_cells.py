#!/usr/bin/env python3
"""Compares a caller's terminal with the door's local screen, cell by cell.

The local screen is a tmux pane's capture (capture-pane -p -e -N): text with SGR escapes.
The caller's screen is either xterm's own XHTML screen dump (its dump-html action), or a
screenshot of PuTTY's window, which has no dump of its own.

Each cell is a character with a foreground and a background colour, one of the sixteen
(bold on one of the first eight counts as its bright one, as both terminals show it), as
the cell looks: the local pane's default colours are the PC's light grey on black, and a
terminal's default colours are what it shows for them. The door's screen is its first
columns x rows of the local pane (the status line below them is the sysop's alone); on the
caller's terminal those cells must be the same, and every cell beyond them must be blank:
a space on black or on the terminal's own background (--blank-bg).

  screen_cells.py xterm LOCAL DUMP [--door 80x23] [--blank-bg N] [--rows R --shot SHOT] [--show N]
      prints the number of cells that differ (and the first N of them on standard error);
      xterm dumps the rows of its scroll region only, so the rows of its R past those must
      be blank in its screenshot
  screen_cells.py xterm-palette
      prints the xterm resources that set its sixteen colours as this comparison takes them
  screen_cells.py text DUMP
      prints the characters of xterm's dump, a line a row
  screen_cells.py putty LOCAL SHOT --cols C --rows R [--door 80x23] [--blank-below 25]
      checks the screenshot: every cell of a line or block glyph in the frame rows (rows
      of the door's screen where a quarter of the cells or more are such glyphs) shows a
      line of the cell's colour, and nothing but background is drawn below row 25; prints
      the number of cells that fail
"""

import argparse
import html.parser
import re
import sys

# The local screen's default colours: light grey on black.
DEFAULT_FG = 7
DEFAULT_BG = 0

# xterm's sixteen colours as its own resources set them (the test's xterm is started with
# these); a colour that is none of them stays its RGB.
XTERM_PALETTE = [
    "000000", "cd0000", "00cd00", "cdcd00", "0000ee", "cd00cd", "00cdcd", "e5e5e5",
    "7f7f7f", "ff0000", "00ff00", "ffff00", "5c5cff", "ff00ff", "00ffff", "ffffff",
]

# PuTTY's default colours.
PUTTY_PALETTE = [
    (0, 0, 0), (187, 0, 0), (0, 187, 0), (187, 187, 0), (0, 0, 187), (187, 0, 187), (0, 187, 187),
    (187, 187, 187), (85, 85, 85), (255, 85, 85), (85, 255, 85), (255, 255, 85), (85, 85, 255),
    (255, 85, 255), (85, 255, 255), (255, 255, 255),
]


class Cell:
    __slots__ = ("char", "fg", "bg")

    def __init__(self, char=" ", fg=DEFAULT_FG, bg=DEFAULT_BG):
        self.char, self.fg, self.bg = char, fg, bg

    def key(self):
        return (self.char, self.fg, self.bg)

    def __repr__(self):
        return "%r %s/%s" % (self.char, self.fg, self.bg)


def shown_colours(fg, bg, bold, reverse):
    """The colours a cell shows: bold brightens one of the first eight, reverse swaps."""
    if bold and isinstance(fg, int) and fg < 8:
        fg += 8
    if reverse:
        fg, bg = bg, fg
    return fg, bg


def shown_char(char):
    """A no-break space (CP437's 255) shows as a space; the local screen draws it so."""
    return " " if char == "\u00a0" else char


# ---------------------------------------------------------------- tmux capture

SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def parse_capture(text):
    """Rows of cells from capture-pane -p -e -N output."""
    rows = []
    fg, bg, bold, reverse = DEFAULT_FG, DEFAULT_BG, False, False
    for line in text.split("\n"):
        row = []
        at = 0
        while at < len(line):
            match = SGR.match(line, at)
            if match:
                fg, bg, bold, reverse = apply_sgr(match.group(1), fg, bg, bold, reverse)
                at = match.end()
                continue
            shown_fg, shown_bg = shown_colours(fg, bg, bold, reverse)
            row.append(Cell(shown_char(line[at]), shown_fg, shown_bg))
            at += 1
        rows.append(row)
    if rows and not rows[-1]:
        rows.pop()
    return rows


def apply_sgr(parameters, fg, bg, bold, reverse):
    codes = [int(p) if p else 0 for p in re.split("[;:]", parameters)] if parameters else [0]
    i = 0
    while i < len(codes):
        code = codes[i]
        if code == 0:
            fg, bg, bold, reverse = DEFAULT_FG, DEFAULT_BG, False, False
        elif code == 1:
            bold = True
        elif code == 22:
            bold = False
        elif code == 7:
            reverse = True
        elif code == 27:
            reverse = False
        elif 30 <= code <= 37:
            fg = code - 30
        elif code == 39:
            fg = DEFAULT_FG
        elif 40 <= code <= 47:
            bg = code - 40
        elif code == 49:
            bg = DEFAULT_BG
        elif 90 <= code <= 97:
            fg = code - 90 + 8
        elif 100 <= code <= 107:
            bg = code - 100 + 8
        elif code in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
            value = codes[i + 2]
            if code == 38:
                fg = value
            else:
                bg = value
            i += 2
        elif code in (38, 48) and i + 4 < len(codes) and codes[i + 1] == 2:
            value = "%02x%02x%02x" % tuple(codes[i + 2:i + 5])
            if code == 38:
                fg = value
            else:
                bg = value
            i += 4
        i += 1
    return fg, bg, bold, reverse


# ---------------------------------------------------------------- xterm's dump

PERCENT_RGB = re.compile(r"rgb\(\s*([0-9.]+)%,\s*([0-9.]+)%,\s*([0-9.]+)%\s*\)")


def xterm_colour(style, name):
    match = re.search(r"(?:^|;)\s*" + name + r"\s*:\s*(rgb\([^)]*\))", style)
    if not match:
        return None
    rgb = PERCENT_RGB.match(match.group(1))
    value = "%02x%02x%02x" % tuple(round(float(p) * 255 / 100) for p in rgb.groups())
    if value in XTERM_PALETTE:
        return XTERM_PALETTE.index(value)
    return value


class XtermDump(html.parser.HTMLParser):
    """The cells of the <pre> in xterm's XHTML dump: one line a row, spans for colours."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows = [[]]
        self.in_pre = False
        self.colours = []  # a stack of (fg, bg) for the open spans

    def handle_starttag(self, tag, attrs):
        if tag == "pre":
            self.in_pre = True
        elif tag == "span" and self.in_pre:
            style = dict(attrs).get("style", "") or ""
            fg = xterm_colour(style, "color")
            bg = xterm_colour(style, "background")
            outer = self.colours[-1] if self.colours else (DEFAULT_FG, DEFAULT_BG)
            self.colours.append((fg if fg is not None else outer[0], bg if bg is not None else outer[1]))

    def handle_endtag(self, tag):
        if tag == "pre":
            self.in_pre = False
        elif tag == "span" and self.in_pre and self.colours:
            self.colours.pop()

    def handle_data(self, data):
        if not self.in_pre:
            return
        fg, bg = self.colours[-1] if self.colours else (DEFAULT_FG, DEFAULT_BG)
        for char in data:
            if char == "\n":
                self.rows.append([])
            else:
                self.rows[-1].append(Cell(shown_char(char), fg, bg))


def parse_xterm_dump(text):
    dump = XtermDump()
    dump.feed(text)
    dump.close()
    rows = dump.rows
    while rows and not rows[-1]:
        rows.pop()
    return rows


# ---------------------------------------------------------------- the comparison

def door_size(text):
    columns, rows = text.lower().split("x")
    return int(columns), int(rows)


def differing_cells(local, caller, door_columns, door_rows, blank_bg):
    """(row, column, wanted, got) for each cell of the caller's screen that is not the door's."""
    differences = []
    for r, caller_row in enumerate(caller):
        for c, got in enumerate(caller_row):
            if r < door_rows and c < door_columns:
                local_row = local[r] if r < len(local) else []
                wanted = local_row[c] if c < len(local_row) else Cell()
                if wanted.key() != got.key():
                    differences.append((r + 1, c + 1, wanted, got))
            elif got.char != " " or got.bg not in blank_bg:
                differences.append((r + 1, c + 1, "blank", got))
    return differences


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def compare_xterm(arguments):
    local = parse_capture(read_text(arguments.local))
    caller = parse_xterm_dump(read_text(arguments.caller))
    if not caller:
        sys.exit("screen_cells: no screen in " + arguments.caller)
    columns, rows = door_size(arguments.door)
    blank_bg = {0} | {int(n) for n in arguments.blank_bg.split(",") if n}
    differences = differing_cells(local, caller, columns, rows, blank_bg)
    # xterm dumps the rows of its scroll region only; the shot shows the rows past it
    if arguments.shot and len(caller) < arguments.rows:
        shot = Shot(arguments.shot, len(caller[0]), arguments.rows)
        backgrounds = [tuple(int(XTERM_PALETTE[n][i:i + 2], 16) for i in (0, 2, 4)) for n in blank_bg]
        for r in range(len(caller), arguments.rows):
            for c in range(len(caller[0])):
                if not shot.blank(r, c, backgrounds):
                    differences.append((r + 1, c + 1, "blank", "drawn (in the screenshot)"))
    for r, c, wanted, got in differences[:arguments.show]:
        print("row %d column %d: door %r, terminal %r" % (r, c, wanted, got), file=sys.stderr)
    print(len(differences))


# ---------------------------------------------------------------- PuTTY's screenshot

# Box drawing and the block elements but for the shades, whose dots make no lines: each of
# these glyphs has a line or a block at least three quarters of a cell long.
LINE_GLYPHS = set(range(0x2500, 0x2591)) | set(range(0x2594, 0x25A0))


def close(a, b, tolerance=40):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def putty_rgb(colour, default):
    if isinstance(colour, int) and colour < 16:
        return PUTTY_PALETTE[colour]
    return default


def longest_run(pixels, width, height, colour):
    """The longest horizontal or vertical run of pixels of the colour in a cell."""
    best = 0
    for y in range(height):
        run = 0
        for x in range(width):
            run = run + 1 if close(pixels[x, y], colour) else 0
            best = max(best, run)
    for x in range(width):
        run = 0
        for y in range(height):
            run = run + 1 if close(pixels[x, y], colour) else 0
            best = max(best, run)
    return best


class Shot:
    """A screenshot of a terminal's window as cells: they fill it but for a border of a few
    pixels all round."""

    def __init__(self, path, columns, rows):
        from PIL import Image
        self.image = Image.open(path).convert("RGB")
        self.cell_w = self.image.width // columns
        self.cell_h = self.image.height // rows
        if self.cell_w < 4 or self.cell_h < 6:
            sys.exit("screen_cells: cells of %dx%d pixels in a shot of %dx%d" %
                     (self.cell_w, self.cell_h, self.image.width, self.image.height))
        self.border_x = (self.image.width - self.cell_w * columns) // 2
        self.border_y = (self.image.height - self.cell_h * rows) // 2

    def pixels(self, r, c):
        left, top = self.border_x + c * self.cell_w, self.border_y + r * self.cell_h
        return self.image.crop((left, top, left + self.cell_w, top + self.cell_h)).load()

    def blank(self, r, c, backgrounds):
        """Every pixel of the cell is one of the background colours."""
        pixels = self.pixels(r, c)
        return all(any(close(pixels[x, y], rgb, 8) for rgb in backgrounds)
                   for x in range(self.cell_w) for y in range(self.cell_h))


def check_putty(arguments):
    local = parse_capture(read_text(arguments.local))
    shot = Shot(arguments.caller, arguments.cols, arguments.rows)
    cell_w, cell_h = shot.cell_w, shot.cell_h
    columns, rows = door_size(arguments.door)

    failures = []
    frame_cells = 0
    for r, row in enumerate(local[:rows]):
        boxes = [c for c, cell in enumerate(row[:columns]) if ord(cell.char) in LINE_GLYPHS]
        if len(boxes) < columns // 4:
            continue
        for c in boxes:
            frame_cells += 1
            colour = putty_rgb(row[c].fg, PUTTY_PALETTE[DEFAULT_FG])
            run = longest_run(shot.pixels(r, c), cell_w, cell_h, colour)
            if run < min(cell_w, cell_h) * 3 // 4:
                failures.append("row %d column %d: %r in %s: longest line %d pixels" % (r + 1, c + 1, row[c].char, row[c].fg, run))
    if frame_cells == 0:
        sys.exit("screen_cells: no frame rows on the local screen")
    for r in range(arguments.blank_below, arguments.rows):
        for c in range(arguments.cols):
            if not shot.blank(r, c, [PUTTY_PALETTE[DEFAULT_BG]]):
                failures.append("row %d column %d: drawn below row %d" % (r + 1, c + 1, arguments.blank_below))
    for line in failures[:arguments.show]:
        print(line, file=sys.stderr)
    print(len(failures))


def print_palette(_):
    for n, rgb in enumerate(XTERM_PALETTE):
        print("XTerm*color%d: #%s" % (n, rgb))


def print_text(arguments):
    for row in parse_xterm_dump(read_text(arguments.local)):
        print("".join(cell.char for cell in row))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("terminal", choices=("xterm", "putty", "text", "xterm-palette"))
    parser.add_argument("local", nargs="?", help="the local pane's capture (capture-pane -p -e -N); for text, xterm's dump")
    parser.add_argument("caller", nargs="?", help="xterm's XHTML dump, or PuTTY's screenshot")
    parser.add_argument("--door", default="80x23", help="the door's columns x rows on the local screen")
    parser.add_argument("--blank-bg", default="", help="the terminal's own background (a colour number)")
    parser.add_argument("--cols", type=int, help="PuTTY's columns")
    parser.add_argument("--rows", type=int, help="the terminal's rows")
    parser.add_argument("--shot", help="xterm's screenshot, for the rows past its dump")
    parser.add_argument("--blank-below", type=int, default=25, help="PuTTY's rows past this one must be blank")
    parser.add_argument("--show", type=int, default=0, help="show the first N differences")
    arguments = parser.parse_args()
    wanted = {"xterm-palette": 0, "text": 1}.get(arguments.terminal, 2)
    if [arguments.local, arguments.caller][:wanted].count(None) or (wanted < 2 and arguments.caller) or \
            (wanted < 1 and arguments.local):
        parser.error("%s takes %d file%s" % (arguments.terminal, wanted, "" if wanted == 1 else "s"))
    if arguments.terminal == "xterm-palette":
        print_palette(arguments)
    elif arguments.terminal == "text":
        print_text(arguments)
    elif arguments.terminal == "xterm":
        compare_xterm(arguments)
    else:
        if not arguments.cols or not arguments.rows:
            parser.error("putty needs --cols and --rows")
        check_putty(arguments)


if __name__ == "__main__":
    main()
