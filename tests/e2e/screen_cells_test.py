#!/usr/bin/env python3
"""The cell comparison of screen_cells.py on small screens: a tmux capture against an XHTML
dump written as xterm writes one, and a screenshot drawn as PuTTY draws its cells."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "screen_cells.py")
sys.path.insert(0, HERE)
import screen_cells  # noqa: E402

ESC = "\x1b"


def xterm_span(text, fg, bg, bold=False):
    def rgb(hex_rgb):
        return "rgb(%s)" % ", ".join("%.2f%%" % (int(hex_rgb[i:i + 2], 16) * 100 / 255) for i in (0, 2, 4))
    classes = " od bd " if bold else " od "
    return "<span class='%s' style='color: %s; background: %s'>%s</span>" % (classes, rgb(fg), rgb(bg), text)


def xterm_dump(rows):
    """An XHTML dump as xterm 379 writes it: one line of spans a row, inside <pre>."""
    lines = "\n".join("".join(xterm_span(*run) for run in row) for row in rows)
    return ("<?xml version='1.0' encoding='UTF-8'?>\n<html xmlns='http://www.w3.org/1999/xhtml'>\n"
            "<body><div id='vt100'>\n<pre>" + lines + "\n</pre>\n</div></body></html>\n")


GREY, BLACK, WHITE, MAGENTA, BRIGHT_MAGENTA, YELLOW, BRIGHT_YELLOW = (
    "e5e5e5", "000000", "ffffff", "cd00cd", "ff00ff", "cdcd00", "ffff00")


def differences(capture, dump, door="4x2", blank_bg=()):
    local = screen_cells.parse_capture(capture)
    caller = screen_cells.parse_xterm_dump(dump)
    columns, rows = screen_cells.door_size(door)
    return len(screen_cells.differing_cells(local, caller, columns, rows, {0, *blank_bg}))


class XtermCells(unittest.TestCase):
    # (name, local capture, xterm's rows, differing cells[, blank backgrounds])
    cases = [
        ("the same plain cells", "abcd\nefgh\n",
         [[("abcd", GREY, BLACK)], [("efgh", GREY, BLACK)]], 0),
        ("one character", "abcd\nefgh\n",
         [[("abXd", GREY, BLACK)], [("efgh", GREY, BLACK)]], 1),
        ("one foreground", ESC + "[35mab" + ESC + "[0mcd\nefgh\n",
         [[("a", MAGENTA, BLACK), ("b", GREY, BLACK), ("cd", GREY, BLACK)], [("efgh", GREY, BLACK)]], 1),
        ("a background", ESC + "[45mabcd\nefgh\n",
         [[("abcd", GREY, MAGENTA)], [("efgh", GREY, MAGENTA)]], 0),
        ("bold is the bright colour", ESC + "[1;33mabcd" + ESC + "[0m\nefgh\n",
         [[("abcd", BRIGHT_YELLOW, BLACK, True)], [("efgh", GREY, BLACK)]], 0),
        ("bold missing", ESC + "[1;33mabcd" + ESC + "[0m\nefgh\n",
         [[("abcd", YELLOW, BLACK)], [("efgh", GREY, BLACK)]], 4),
        ("reverse swaps", ESC + "[7;35mab" + ESC + "[0mcd\nefgh\n",
         [[("ab", BLACK, MAGENTA), ("cd", GREY, BLACK)], [("efgh", GREY, BLACK)]], 0),
        ("a no-break space is a space", "a  d\nefgh\n",
         [[("a\u00a0 d", GREY, BLACK)], [("efgh", GREY, BLACK)]], 0),
        ("a light terminal's own background", "abcd\nefgh\n",
         [[("abcd", BLACK, WHITE)], [("efgh", GREY, BLACK)]], 4),
        ("the local screen's rows below the door's are not compared", "abcd\nefgh\nstatus\n",
         [[("abcd", GREY, BLACK)], [("efgh", GREY, BLACK)]], 0),
        ("a blank row below the door's", "abcd\nefgh\n",
         [[("abcd", GREY, BLACK)], [("efgh", GREY, BLACK)], [("    ", GREY, BLACK)]], 0),
        ("a character below the door's rows", "abcd\nefgh\n",
         [[("abcd", GREY, BLACK)], [("efgh", GREY, BLACK)], [("  x ", GREY, BLACK)]], 1),
        ("colour painted past the door's columns", "abcd\nefgh\n",
         [[("abcd", GREY, BLACK), ("  ", GREY, MAGENTA)], [("efgh", GREY, BLACK), ("  ", GREY, BLACK)]], 2),
        ("the terminal's own background past the door's columns", "abcd\nefgh\n",
         [[("abcd", GREY, BLACK), ("  ", BLACK, WHITE)], [("efgh", GREY, BLACK), ("  ", BLACK, WHITE)]], 0, (15,)),
        ("text past the door's columns", "abcd\nefgh\n",
         [[("abcdX", GREY, BLACK)], [("efgh", GREY, BLACK)]], 1),
        ("box drawing", "═║╔▄\nefgh\n",
         [[("═║╔▄", GREY, BLACK)], [("efgh", GREY, BLACK)]], 0),
        ("a glyph lost", "═║╔▄\nefgh\n",
         [[("\ufffd\ufffd\ufffd\ufffd", GREY, BLACK)], [("efgh", GREY, BLACK)]], 4),
        ("the screen two rows low", "abcd\nefgh\n",
         [[("    ", GREY, BLACK)], [("    ", GREY, BLACK)], [("abcd", GREY, BLACK)], [("efgh", GREY, BLACK)]], 16),
    ]

    def test_cases(self):
        for case in self.cases:
            name, capture, rows, wanted = case[:4]
            blank_bg = case[4] if len(case) > 4 else ()
            with self.subTest(name):
                self.assertEqual(differences(capture, xterm_dump(rows), blank_bg=blank_bg), wanted)

    def test_command_prints_the_count(self):
        with tempfile.TemporaryDirectory() as folder:
            local = os.path.join(folder, "local")
            dump = os.path.join(folder, "dump.xhtml")
            with open(local, "w", encoding="utf-8") as f:
                f.write("abcd\nefgh\n")
            with open(dump, "w", encoding="utf-8") as f:
                f.write(xterm_dump([[("abXd", GREY, BLACK)], [("efgY", GREY, BLACK)]]))
            run = subprocess.run([sys.executable, TOOL, "xterm", local, dump, "--door", "4x2", "--show", "1"],
                                 capture_output=True, text=True, check=True)
            self.assertEqual(run.stdout, "2\n")
            self.assertEqual(run.stderr.count("\n"), 1)
            self.assertIn("row 1 column 3", run.stderr)


class XtermRowsPastTheDump(unittest.TestCase):
    """xterm dumps its scroll region only: the rows past it are read from a screenshot of 4 x 3
    cells of 6 x 13 pixels with a border of 2."""

    def count(self, drawn_at=None, background=(0, 0, 0), blank_bg=""):
        from PIL import Image
        image = Image.new("RGB", (4 * 6 + 4, 3 * 13 + 4), background)
        if drawn_at:
            image.load()[drawn_at] = (229, 229, 229)
        with tempfile.TemporaryDirectory() as folder:
            paths = {name: os.path.join(folder, name) for name in ("local", "dump.xhtml", "shot.png")}
            with open(paths["local"], "w", encoding="utf-8") as f:
                f.write("abcd\nefgh\n")
            with open(paths["dump.xhtml"], "w", encoding="utf-8") as f:
                f.write(xterm_dump([[("abcd", GREY, BLACK)], [("efgh", GREY, BLACK)]]))
            image.save(paths["shot.png"])
            run = subprocess.run([sys.executable, TOOL, "xterm", paths["local"], paths["dump.xhtml"], "--door", "4x2",
                                  "--rows", "3", "--shot", paths["shot.png"], "--blank-bg", blank_bg],
                                 capture_output=True, text=True, check=True)
            return int(run.stdout)

    def test_a_blank_row_past_the_dump(self):
        self.assertEqual(self.count(), 0)

    def test_a_pixel_drawn_in_the_row_past_the_dump(self):
        self.assertEqual(self.count(drawn_at=(2 + 6 * 2 + 3, 2 + 13 * 2 + 6)), 1)

    def test_a_pixel_drawn_in_the_dump_s_rows_is_the_dump_s_business(self):
        self.assertEqual(self.count(drawn_at=(2 + 6 * 2 + 3, 2 + 13 * 1 + 6)), 0)

    def test_a_light_terminal_s_own_background(self):
        self.assertEqual(self.count(background=(255, 255, 255), blank_bg="15"), 0)
        self.assertEqual(self.count(background=(255, 255, 255)), 4)


class PuttyShot(unittest.TestCase):
    """A shot of 4 x 27 cells of 6 x 12 pixels with a border of 1: row 1 is a frame row."""

    cell_w, cell_h, cols, rows = 6, 12, 4, 27

    def shot(self, draw_cell):
        from PIL import Image
        image = Image.new("RGB", (self.cols * self.cell_w + 2, self.rows * self.cell_h + 2), (0, 0, 0))
        for c in range(self.cols):
            draw_cell(image.load(), 1 + c * self.cell_w, 1, c)
        return image

    def failures(self, image, capture):
        with tempfile.TemporaryDirectory() as folder:
            local = os.path.join(folder, "local")
            shot = os.path.join(folder, "shot.png")
            with open(local, "w", encoding="utf-8") as f:
                f.write(capture)
            image.save(shot)
            run = subprocess.run([sys.executable, TOOL, "putty", local, shot, "--door", "4x23",
                                  "--cols", str(self.cols), "--rows", str(self.rows)],
                                 capture_output=True, text=True, check=True)
            return int(run.stdout)

    def line(self, colour):
        def draw(pixels, x0, y0, _):
            for x in range(self.cell_w):
                pixels[x0 + x, y0 + 5] = colour
        return draw

    def shade(self, colour):
        def draw(pixels, x0, y0, _):
            for x in range(self.cell_w):
                for y in range(self.cell_h):
                    if (x + y) % 2 == 0:
                        pixels[x0 + x, y0 + y] = colour
        return draw

    frame = ESC + "[1;35m════\n"  # bright magenta: PuTTY's (255, 85, 255)

    def test_the_frame_in_its_colour(self):
        self.assertEqual(self.failures(self.shot(self.line((255, 85, 255))), self.frame), 0)

    def test_the_frame_in_another_colour(self):
        self.assertEqual(self.failures(self.shot(self.line((187, 0, 187))), self.frame), 4)

    def test_a_shade_where_the_frame_was(self):
        self.assertEqual(self.failures(self.shot(self.shade((255, 85, 255))), self.frame), 4)

    def test_something_drawn_below_row_25(self):
        image = self.shot(self.line((255, 85, 255)))
        image.load()[1 + 2 * self.cell_w + 3, 1 + 25 * self.cell_h + 4] = (187, 187, 187)
        self.assertEqual(self.failures(image, self.frame), 1)

    def test_something_drawn_on_row_25(self):
        image = self.shot(self.line((255, 85, 255)))
        image.load()[1 + 2 * self.cell_w + 3, 1 + 24 * self.cell_h + 4] = (187, 187, 187)
        self.assertEqual(self.failures(image, self.frame), 0)


if __name__ == "__main__":
    unittest.main()
