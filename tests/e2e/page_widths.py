#!/usr/bin/env python3
"""Lays out a web page in headless chromium as a phone or a desktop of a given width and
prints, as JSON, what the page's own script could not tell from outside: the document's and
the window's widths and an expression's value, evaluated in the page when it has loaded.

usage: page_widths.py CHROMIUM-PROFILE-FOLDER URL WIDTH mobile|desktop EXPRESSION

It speaks the DevTools protocol over the pipes of --remote-debugging-pipe (file descriptors
3 and 4, messages ended by a NUL byte), so no page is changed to be measured and the page's
Content-Security-Policy stays in force. A phone is emulated as chromium's device mode does
it (the viewport meta decides the layout width); a desktop window may be narrower than
chromium lets a headless window be. Every wait is bounded; exit status 1 with a reason on
standard error when chromium does not answer in time.
"""

import fcntl
import json
import os
import select
import subprocess
import sys
import time

BOUND_S = 60


class Chromium:
    def __init__(self, profile):
        to_chromium_read, self.to_chromium = os.pipe()
        self.from_chromium, from_chromium_write = os.pipe()
        # Chromium reads descriptor 3 and writes 4: the shell moves the pipe's ends there from
        # descriptors above both, so that no move overwrites the other end.
        high_read = fcntl.fcntl(to_chromium_read, fcntl.F_DUPFD, 10)
        high_write = fcntl.fcntl(from_chromium_write, fcntl.F_DUPFD, 10)
        for end in (to_chromium_read, from_chromium_write):
            os.close(end)
        self.process = subprocess.Popen(
            ["bash", "-c", f'exec "$@" 3<&{high_read} 4>&{high_write} {high_read}<&- {high_write}>&-', "bash",
             "chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--hide-scrollbars",
             "--user-data-dir=" + profile, "--remote-debugging-pipe", "about:blank"],
            pass_fds=(high_read, high_write), stdout=subprocess.DEVNULL)
        os.close(high_read)
        os.close(high_write)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def close(self):
        self.process.kill()
        self.process.wait(timeout=BOUND_S)

    def _message(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.from_chromium], [], [], left)[0]:
                raise TimeoutError("chromium did not answer")
            data = os.read(self.from_chromium, 65536)
            if not data:
                raise EOFError("chromium closed its pipe")
            self.buffer += data
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, session=None, **params):
        self.next_id += 1
        command = {"id": self.next_id, "method": method, "params": params}
        if session:
            command["sessionId"] = session
        os.write(self.to_chromium, json.dumps(command).encode() + b"\0")
        deadline = time.monotonic() + BOUND_S
        while True:
            message = self._message(deadline)
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(method + ": " + json.dumps(message["error"]))
                return message["result"]
            self.events.append(message)

    def wait_for(self, method):
        deadline = time.monotonic() + BOUND_S
        while True:
            for n, event in enumerate(self.events):
                if event.get("method") == method:
                    return self.events.pop(n)
            self.events.append(self._message(deadline))


def main():
    profile, url, width, kind, expression = sys.argv[1:6]
    chromium = Chromium(profile)
    try:
        target = chromium.send("Target.createTarget", url="about:blank")["targetId"]
        session = chromium.send("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        chromium.send("Emulation.setDeviceMetricsOverride", session, width=int(width), height=800,
                      deviceScaleFactor=1, mobile=kind == "mobile")
        chromium.send("Page.enable", session)
        chromium.send("Page.navigate", session, url=url)
        chromium.wait_for("Page.loadEventFired")
        result = chromium.send("Runtime.evaluate", session, expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError("the expression failed: " + json.dumps(result["exceptionDetails"]))
        print(json.dumps(result["result"]["value"]))
    except (TimeoutError, EOFError, RuntimeError) as error:
        print("page_widths.py: " + str(error), file=sys.stderr)
        return 1
    finally:
        chromium.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
