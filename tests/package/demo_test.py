#!/usr/bin/env python3
# scripts/demo as a newcomer runs it, in a pseudo-terminal: it builds the
# program alone (no test, benchmark or fuzz binary), brings up the menu, says
# the board's path after the program ends, and reuses its board unless --fresh.
import os
import pty
import re
import select
import shutil
import sys
import tempfile
import time

CHECKOUT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ESCAPES = re.compile(rb"\x1b(\[[0-9;?<=>]*[ -/]*[@-~]|[()][0-9A-Za-z]|[=>78]|\][^\x07]*\x07)")


def screen_text(raw):
    """The bytes the terminal got, without its control sequences."""
    return ESCAPES.sub(b"", raw).decode("utf-8", "replace")


def run_demo(demo_dir, args=(), timeout=240):
    """Runs scripts/demo on an 80x25 pty, presses Q at the menu; returns the
    exit status, the text shown, and the seconds from start to the menu."""
    env = dict(os.environ, QM_DEMO_DIR=demo_dir, TERM="xterm-256color")
    start = time.monotonic()
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(os.path.join(CHECKOUT, "scripts", "demo"), ["demo", *args], env)
    os.set_blocking(fd, False)
    raw, to_menu = b"", None
    while time.monotonic() - start < timeout:
        ready, _, _ = select.select([fd], [], [], 0.2)
        try:
            chunk = os.read(fd, 65536) if ready else b""
        except OSError:
            break  # the pty's other side is closed: the demo has ended
        if ready and not chunk:
            break
        raw += chunk
        if to_menu is None and "Enter Selection" in screen_text(raw):
            to_menu = time.monotonic() - start
            os.write(fd, b"q")
    else:
        os.kill(pid, 9)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return os.waitstatus_to_exitcode(status), screen_text(raw), to_menu


def executables(directory):
    """Every executable file the build left, the compiler checks aside."""
    found = []
    for top, dirs, files in os.walk(directory):
        dirs[:] = [d for d in dirs if d != "CMakeFiles"]
        for name in files:
            path = os.path.join(top, name)
            if os.access(path, os.X_OK) and not os.path.islink(path):
                found.append(os.path.relpath(path, directory))
    return sorted(found)


def expect(condition, what, failures):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def main():
    failures = []
    demo_dir = tempfile.mkdtemp(prefix="qmdemo.")
    board = os.path.join(demo_dir, "board")
    try:
        status, text, to_menu = run_demo(demo_dir)
        print(f"     first run: menu after {to_menu} s" if to_menu else text[-2000:])
        expect(status == 0 and to_menu is not None, "the menu comes up, Q ends with status 0", failures)
        expect(executables(demo_dir) == ["qmparcel"],
               f"only the program is built: {executables(demo_dir)}", failures)
        with open(os.path.join(demo_dir, "CMakeCache.txt")) as cache:
            expect("QM_TESTS:BOOL=OFF" in cache.read(), "configured without the tests", failures)
        tail = text[text.rfind("Enter Selection"):]
        expect(f"The demo board is {board}" in tail, "the board's path is said after the program", failures)

        marker = os.path.join(board, "QMRLGRP.5")
        open(marker, "w").close()
        status, _, to_menu = run_demo(demo_dir)
        expect(status == 0 and to_menu and os.path.exists(marker), "a second run reuses the board", failures)
        status, _, to_menu = run_demo(demo_dir, ["--fresh"])
        expect(status == 0 and to_menu and not os.path.exists(marker)
               and os.path.exists(os.path.join(board, "QMNODE.DAT")), "--fresh makes the board anew", failures)
    finally:
        shutil.rmtree(demo_dir, ignore_errors=True)
    for what in failures:
        print("failed: " + what)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
