#!/usr/bin/env python3
"""Writes wall.cfg and wnote.dat in the current folder: a wall whose posts try to act in a
web page (markup, script, quotes) and hold every byte a post line can, for the export tests.
With --long-and-repeated, a post of full-width lines and a repeat of the first post follow the
hostile ones."""
import sys

# Frame 12 (light red), label 11, author 14, message 15.
CONFIG = b"GAP\r\n.\r\nTest <BBS>\r\nunused\r\n0\r\nIN\r\nOUT\r\nNET\r\n0\r\n12\r\n11\r\n14\r\n15\r\n20\r\nN\r\n"

posts = [
    (b"Amber", b"Hello & welcome", b'"quoted" and \'single\''),
    (b"Mallory <img src=x onerror=document.body.innerHTML='owned'>", b"</style><script>document.title='owned'</script>",
     b"<b>bold?</b>"),
]
if "--long-and-repeated" in sys.argv[1:]:
    posts += [(b"A" * 64, b"=" * 80, b"W" * 80), posts[0]]
every = bytes(b for b in range(256) if b not in (0x0D, 0x0A, 0x1A))
posts.append((b"Every byte", every[:80], every[80:160]))
posts.append((b"Every byte too", every[160:240], every[240:] + b"end"))

with open("wall.cfg", "wb") as config:
    config.write(CONFIG)
with open("wnote.dat", "wb") as wall:
    for post in posts:
        for line in post:
            wall.write(line + b"\r\n")
