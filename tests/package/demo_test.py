#!/usr/bin/env python3
# scripts/demo as a newcomer runs it, in a pseudo-terminal, from a directory
# deeper than DOS's 79-character names: it builds the program and the tool
# that writes its code page tables alone (no test, benchmark or fuzz binary),
# brings up the menu, flags a file on its board, says the board's path after
# the program ends, and reuses its board unless --fresh.
# Then the README's walkthrough with the program it built: a board whose node
# file names C:\ paths works once QMPARCEL_DRIVE_C maps the drive.
# With the argument "cron": the README's cron line works as written there.
import fcntl
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

CHECKOUT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
MAKE_BOARD = os.path.join(CHECKOUT, "scripts", "make-demo-board")
ESCAPES = re.compile(rb"\x1b(\[[0-9;?<=>]*[ -/]*[@-~]|[()][0-9A-Za-z]|[=>78]|\][^\x07]*\x07)")


def screen_text(raw):
    """The bytes the terminal got, without its control sequences."""
    return ESCAPES.sub(b"", raw).decode("utf-8", "replace")


def run_on_pty(argv, env, cwd=None, steps=(("Enter Selection", b"q"),), timeout=240):
    """Runs argv on an 80x25 pty; each step waits for its text to appear after
    the previous step's and then types its keys. Returns the exit status, the
    text shown, and the seconds from start to the first step's text."""
    start = time.monotonic()
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        if cwd:
            os.chdir(cwd)
        os.execve(argv[0], argv, env)
    os.set_blocking(fd, False)
    raw, seen, to_first, pending = b"", 0, None, list(steps)
    while time.monotonic() - start < timeout:
        ready, _, _ = select.select([fd], [], [], 0.2)
        try:
            chunk = os.read(fd, 65536) if ready else b""
        except OSError:
            break  # the pty's other side is closed: the program has ended
        if ready and not chunk:
            break
        raw += chunk
        text = screen_text(raw)
        if pending and pending[0][0] in text[seen:]:
            seen = text.index(pending[0][0], seen) + len(pending[0][0])
            to_first = to_first or time.monotonic() - start
            os.write(fd, pending.pop(0)[1])
    else:
        os.kill(pid, 9)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return os.waitstatus_to_exitcode(status), screen_text(raw), to_first


def run_demo(demo_dir, args=(), steps=(("Enter Selection", b"q"),)):
    """scripts/demo with its build and board in demo_dir, Q at the menu."""
    env = dict(os.environ, QM_DEMO_DIR=demo_dir, TERM="xterm-256color")
    for name in [n for n in env if n == "QMPATH" or n.startswith("QMPARCEL_DRIVE_")]:
        del env[name]
    return run_on_pty([os.path.join(CHECKOUT, "scripts", "demo"), *args], env, steps=steps)


def flag_alice_on_dos_board(program, root, drive_mapped):
    """The README's walkthrough: a board whose node file names C:\\QM\\USERS\\,
    QMPATH, and drive C mapped (or not); A flags a file for Alice Cooper."""
    subprocess.run([MAKE_BOARD, "--drive-c", root], check=True, stdout=subprocess.DEVNULL)
    board = os.path.join(root, "QM")
    env = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color", "QMPATH": board}
    if drive_mapped:
        env["QMPARCEL_DRIVE_C"] = root
    steps = [("Enter Selection", b"a"), ("Enter User Name:", b"alice cooper\r"),
             ("File To Send:", b"FILES\\NEWS.TXT\r"), ("Delete File After Sending?", b"y"),
             ("Enter Selection", b"q")]
    status, text, _ = run_on_pty([program], env, board, steps, timeout=20)
    try:
        with open(os.path.join(board, "QMRL.LST"), "rb") as flags:
            return status, text, flags.read()
    except FileNotFoundError:
        return status, text, b""


def entries(flags):
    """The flag list's entries as (name, file, delete) texts."""
    field = lambda record, at: record[at + 1:at + 1 + record[at]]
    return [(field(r, 0), field(r, 31), field(r, 67)) for r in
            (flags[i:i + 71] for i in range(0, len(flags) - 70, 71))]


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


def program_dir(binary, top):
    """A directory whose qmparcel is the program under test, for PATH."""
    bindir = os.path.join(top, "bin")
    os.makedirs(bindir, exist_ok=True)
    os.symlink(binary, os.path.join(bindir, "qmparcel"))
    return bindir


def cron_line():
    """The cron line of the README's Scripting section, split into its
    schedule and the command that cron hands to sh."""
    with open(os.path.join(CHECKOUT, "README.md")) as readme:
        text = readme.read()
    scripting = text[text.index("## Scripting"):text.index("\n## ", text.index("## Scripting") + 1)]
    line = next(l for l in scripting.splitlines() if re.match(r"([0-9*]+ +){5}cd ", l))
    return line.split(None, 5)[5]


def check_cron_line():
    """The README's cron line, run as cron runs it (sh, in a bare environment,
    from the home directory), on the demo board of a checkout in ~/qmparcel."""
    failures = []
    demo_dir = tempfile.mkdtemp(prefix="qmdemo.")
    try:
        status, _, _ = run_demo(demo_dir)
        home = os.path.join(demo_dir, "home")
        os.makedirs(os.path.join(home, "qmparcel"))
        os.symlink(demo_dir, os.path.join(home, "qmparcel", "build-demo"))
        env = {"HOME": home, "PATH": "/usr/bin:/bin", "SHELL": "/bin/sh", "LOGNAME": "root"}
        run = subprocess.run(["/bin/sh", "-c", cron_line()], cwd=home, env=env, stdin=subprocess.DEVNULL)
        board = os.path.join(demo_dir, "board")
        listed = os.path.join(board, "QMRL.LST")
        got = entries(open(listed, "rb").read()) if os.path.exists(listed) else None
        want = [(name, b"Q:\\FILES\\NEWS.TXT", b"NO") for name in (b"ALICE COOPER", b"BOB MARLEY", b"CAROL KING")]
        expect(status == 0 and run.returncode == 0 and got == want,
               f"the cron line flags the news file by its DOS name for group 1 (status {run.returncode}, entries {got})",
               failures)
        expect(os.path.exists(os.path.join(board, "cron.log")), "its output is in cron.log", failures)
    except (OSError, StopIteration) as error:
        expect(False, f"the cron line ran: {error!r}", failures)
    finally:
        shutil.rmtree(demo_dir, ignore_errors=True)
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["cron"]:
        return check_cron_line()
    failures = []
    top = tempfile.mkdtemp(prefix="qmdemo.")
    # As in a checkout kept deep in a home directory: every Linux path of the
    # board is longer than the 79 characters the program keeps of a name.
    demo_dir = os.path.join(top, "home-of-a-sysop", "projects-for-the-bulletin-board", "qmparcel-checkout",
                            "build-demo")
    board = os.path.join(demo_dir, "board")
    try:
        steps = [("Enter Selection", b"a"), ("Enter User Name:", b"alice cooper\r"),
                 ("File To Send:", b"FILES\\NEWS.TXT\r"), ("Delete File After Sending?", b"n"),
                 ("Enter Selection", b"q")]
        status, text, to_menu = run_demo(demo_dir, steps=steps)
        print(f"     first run: menu after {to_menu} s" if to_menu else text[-2000:])
        expect(status == 0 and to_menu is not None, "the menu comes up, Q ends with status 0", failures)
        with open(os.path.join(board, "QMRL.LST"), "rb") as flags:
            got = entries(flags.read())
        expect(len(os.path.join(board, "USERS", "QMUSERS.PTR")) > 100 and
               got == [(b"ALICE COOPER", b"FILES\\NEWS.TXT", b"NO")],
               f"A finds the user on a board {len(board)} characters deep: {got}", failures)
        # The program, and the small tool that writes its code page tables at build time.
        expect(executables(demo_dir) == ["qm_code_page_gen", "qmparcel"],
               f"only the program and its code page table writer are built: {executables(demo_dir)}", failures)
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

        program = os.path.join(demo_dir, "qmparcel")
        status, text, flags = flag_alice_on_dos_board(program, os.path.join(top, "c"), True)
        expect(status == 0 and entries(flags) == [(b"ALICE COOPER", b"FILES\\NEWS.TXT", b"YES")]
               and len(flags) == 71, "a C:\\ board with QMPARCEL_DRIVE_C: A writes the entry", failures)
        status, text, flags = flag_alice_on_dos_board(program, os.path.join(top, "unmapped"), False)
        expect(status == 103 and "Runtime error 103" in text and "set QMPARCEL_DRIVE_C" in text and flags == b"",
               "the same board without QMPARCEL_DRIVE_C: error 103, the variable to set named, nothing written",
               failures)
    finally:
        shutil.rmtree(top, ignore_errors=True)
    for what in failures:
        print("failed: " + what)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
