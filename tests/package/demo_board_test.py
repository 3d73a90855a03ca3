#!/usr/bin/env python3
# scripts/make-demo-board as a sysop meets it: it never writes over a board
# that is not its own (both layouts, names in any case, --force or not, the
# tree unchanged byte for byte), remakes its own with --force, answers usage
# errors with its usage, ends with the export lines for the board, and its
# board works through those lines from a directory deeper than DOS's
# 79-character names, on the command line and on the screen.
#   demo_board_test.py QMPARCEL-BINARY
import os
import shutil
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_test import MAKE_BOARD, entries, expect, run_on_pty  # noqa: E402

MARKER = ".qmparcel-demo-board"


def make(*args, cwd=None):
    return subprocess.run([MAKE_BOARD, *args], capture_output=True, text=True, cwd=cwd, timeout=30)


def tree(top):
    """Every entry under top: its kind, mode and bytes (or link target)."""
    found = {}
    for base, dirs, files in os.walk(top):
        for name in dirs + files:
            path = os.path.join(base, name)
            info = os.lstat(path)
            if stat.S_ISLNK(info.st_mode):
                content = os.readlink(path)
            elif stat.S_ISREG(info.st_mode):
                content = open(path, "rb").read()
            else:
                content = None
            found[os.path.relpath(path, top)] = (stat.S_IFMT(info.st_mode), info.st_mode & 0o7777, content)
    return found


def write(path, data=b"x"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def real_board(board, odd_file):
    """A board as a sysop's machine holds it, with no marker, plus odd_file."""
    write(os.path.join(board, "FILES", "NEWS.TXT"), b"the sysop's own news\r\n")
    write(os.path.join(board, "README.1ST"), b"not a board file\r\n")
    write(os.path.join(board, odd_file), b"\x05ALICE" + bytes(25))


# A board file of each kind, spelt as a DOS program or a Linux sysop may have
# left it: the program looks every name up in any case.
BOARD_FILES = ["QMNODE.DAT", "qmnode.dat", "USERS/QMUSERS.PTR", "users/QmUsers.Ptr", "QMUSERS.PTR",
               "QMRL.LST", "qmrl.bak", "QMRL.NEW", "QMRLGRP.1", "qmrlgrp.5"]


def check_refusals(work, failures):
    for layout in ("DIR", "--drive-c"):
        for odd in BOARD_FILES:
            for force in ([], ["--force"]):
                case = f"{layout} {' '.join(force)} with {odd}".replace("  ", " ")
                root = tempfile.mkdtemp(dir=work)
                if layout == "DIR":
                    board, args = root, [*force, root]
                else:
                    # The program finds C:\QM as qm too, so a lower-case folder is the board.
                    board, args = os.path.join(root, "qm" if odd.islower() else "QM"), [*force, "--drive-c", root]
                real_board(board, odd)
                before = tree(root)
                run = make(*args)
                lines = run.stderr.splitlines()
                named = os.path.join(board, odd) in run.stderr
                ok = run.returncode == 1 and len(lines) == 1 and named and run.stdout == "" and tree(root) == before
                expect(ok, f"refused, one line naming the file, nothing changed: {case}"
                       + ("" if ok else f" (status {run.returncode}, {run.stderr.strip()!r})"), failures)


def check_own_board(work, failures):
    for layout in ("DIR", "--drive-c"):
        root = tempfile.mkdtemp(dir=work)
        board = root if layout == "DIR" else os.path.join(root, "QM")
        args = [root] if layout == "DIR" else ["--drive-c", root]
        first = make(*args)
        fresh = tree(root)
        # What a session on the demo board leaves: a list, a new group, a changed index.
        write(os.path.join(board, "QMRL.LST"), b"\x05ALICE" + bytes(65))
        write(os.path.join(board, "qmrlgrp.4"), b"SYSOP\r\n")
        write(os.path.join(board, "USERS", "QMUSERS.PTR"), b"")
        again = make(*args)
        forced = make("--force", *args)
        ok = (first.returncode == 0 and os.path.isfile(os.path.join(board, MARKER))
              and again.returncode == 1 and forced.returncode == 0 and tree(root) == fresh)
        expect(ok, f"{layout}: its own board refused without --force, made as new with it"
               + ("" if ok else f" ({first.returncode}, {again.returncode}, {forced.returncode}: "
                                f"{forced.stderr.strip()!r})"), failures)
        last = forced.stdout.splitlines()[-2:]
        letter = "Q" if layout == "DIR" else "C"
        expect(len(last) == 2 and last[0].startswith("export QMPATH=")
               and last[1].startswith(f"export QMPARCEL_DRIVE_{letter}=") and forced.stderr == "",
               f"{layout}: the export lines are the last output: {last}", failures)


USAGE_ERRORS = [[], ["--bogus", "dir"], ["one", "two"], ["--drive-c"], ["--drive-c", "root", "dir"],
                ["--drive-c", "a", "--drive-c", "b"]]


def check_usage(work, failures):
    for args in USAGE_ERRORS:
        cwd = tempfile.mkdtemp(dir=work)
        run = make(*args, cwd=cwd)
        ok = (run.returncode == 2 and "usage:" in run.stderr and "unbound variable" not in run.stderr
              and os.listdir(cwd) == [])
        expect(ok, f"usage error {args}: status 2, the usage, nothing made"
               + ("" if ok else f" (status {run.returncode}, {run.stderr.strip()!r})"), failures)
    cwd = tempfile.mkdtemp(dir=work)
    run = make("--help", cwd=cwd)
    expect(run.returncode == 0 and run.stdout.startswith("usage:") and "--force" in run.stdout
           and os.listdir(cwd) == [], "--help: the usage on standard output, status 0, nothing made", failures)


def check_deep(program, work, failures):
    """The demo board from a directory of more than 100 characters, through the
    printed export lines: the command line, then A on the screen."""
    deep = os.path.join(work, "a-checkout-of-a-sysop", "who-keeps-it-deep-in-home", "projects", "bbs-tools",
                        "qmparcel")
    for layout, board in (("DIR", os.path.join(deep, "board")), ("--drive-c", os.path.join(deep, "c", "QM"))):
        args = [os.path.join(deep, "board")] if layout == "DIR" else ["--drive-c", os.path.join(deep, "c")]
        script = ('eval "$("$0" "$@")" && cd "$QMPARCEL_BOARD" && '
                  '"$QMPARCEL_BIN" add "Alice Cooper" FILES/NEWS.TXT && "$QMPARCEL_BIN" check && '
                  '"$QMPARCEL_BIN" list --format csv && echo ---- && env -0')
        env = dict(os.environ, QMPARCEL_BOARD=board, QMPARCEL_BIN=program)
        for name in [n for n in env if n.startswith("QMPARCEL_DRIVE_") or n == "QMPATH"]:
            del env[name]
        run = subprocess.run(["bash", "-c", script, MAKE_BOARD, *args], capture_output=True, env=env, timeout=30)
        shown, _, dump = run.stdout.decode(errors="replace").partition("----\n")
        ok = (len(board) > 100 and run.returncode == 0
              and "1 entry written for ALICE COOPER." in shown and "1,ALICE COOPER,FILES/NEWS.TXT,NO" in shown)
        expect(ok, f"{layout}, {len(board)} characters deep: add, check and list through the export lines"
               + ("" if ok else f" (status {run.returncode}: {shown.strip()!r} "
                                f"{run.stderr.decode(errors='replace').strip()!r})"), failures)
        if run.returncode != 0:
            continue
        # The screen in the environment those lines made, less the rest.
        board_env = dict(line.split("=", 1) for line in dump.split("\0") if "=" in line)
        board_env = {k: v for k, v in board_env.items()
                     if k == "QMPATH" or k.startswith("QMPARCEL_DRIVE_") or k in ("PATH", "HOME")}
        board_env["TERM"] = "xterm-256color"
        steps = [("Enter Selection", b"a"), ("Enter User Name:", b"carol king\r"),
                 ("File To Send:", b"FILES\\RULES.TXT\r"), ("Delete File After Sending?", b"y"),
                 ("Enter Selection", b"q")]
        status, text, _ = run_on_pty([program], board_env, board, steps, timeout=20)
        with open(os.path.join(board, "QMRL.LST"), "rb") as flags:
            got = entries(flags.read())
        expect(status == 0 and got[-1:] == [(b"CAROL KING", b"FILES\\RULES.TXT", b"YES")],
               f"{layout}: the screen's A on the deep board writes the entry (status {status}, {got})"
               + ("" if status == 0 else "\n" + text[-1500:]), failures)


def main():
    program = os.path.abspath(sys.argv[1])
    failures = []
    work = tempfile.mkdtemp(prefix="qmboard.")
    try:
        check_usage(work, failures)
        check_refusals(work, failures)
        check_own_board(work, failures)
        check_deep(program, work, failures)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for what in failures:
        print("failed: " + what)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
