#!/usr/bin/env python3
# The bash completion as a sysop meets it: an interactive bash in a
# pseudo-terminal with bash-completion loaded, on a demo board laid out like
# a DOS one (drive C: mapped). Each case types a partial command line and
# Tab, then runs what the line became through printf, so what is checked is
# the words the shell itself reads: user names from the board's index
# (quoted for their blanks), and files to send by their DOS names.
#   completion_test.py BINARY COMPLETION
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_test import MAKE_BOARD, expect, program_dir  # noqa: E402

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"


class Shell:
    """bash -i on a pty; type() sends keys, until() reads up to a pattern."""

    def __init__(self, env, cwd, rcfile):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execve("/bin/bash", ["bash", "--noprofile", "--rcfile", rcfile, "-i"], env)
        self.seen = b""

    def type(self, text):
        os.write(self.fd, text.encode())

    def until(self, pattern, timeout=15):
        end = time.time() + timeout
        while time.time() < end:
            found = re.search(pattern, self.seen)
            if found:
                self.seen = self.seen[found.end():]
                return found
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if ready:
                try:
                    self.seen += os.read(self.fd, 4096)
                except OSError:
                    break
        raise TimeoutError(f"no {pattern!r} in {self.seen[-400:]!r}")

    def close(self):
        self.type("exit\r")
        os.waitpid(self.pid, 0)


def completed(shell, line, n):
    """The words of line once Tab has completed it, as the shell reads them."""
    # Tab, then Ctrl-A and a printf before the line, Ctrl-E and the marker's echo.
    shell.type(line + "\t\x01printf '<%s>' \x05; echo @@$((" + str(n) + "+0))\r")
    found = shell.until(rb"\r?\n((?:<[^\r\n]*>)+)@@" + str(n).encode() + rb"\r?\n")
    return re.findall(r"<([^>]*)>", found.group(1).decode())


def main():
    binary, completion = sys.argv[1:3]
    top = tempfile.mkdtemp(prefix="qmcomplete.")
    failures = []
    try:
        root = os.path.join(top, "c")
        subprocess.run([MAKE_BOARD, "--drive-c", root], check=True, stdout=subprocess.DEVNULL)
        board = os.path.join(root, "QM")
        # A long Linux name DOS programs cannot open by that name: never offered.
        with open(os.path.join(board, "FILES", "newsletter-2027-january.txt"), "w") as f:
            f.write("news\n")
        bindir = program_dir(binary, top)
        rcfile = os.path.join(top, "rc")
        with open(rcfile, "w") as rc:
            rc.write(f"source {BASH_COMPLETION}\nsource {completion}\nPS1='$ '\n")
        env = {"HOME": top, "PATH": bindir + ":/usr/bin:/bin", "TERM": "dumb", "INPUTRC": "/dev/null",
               "LC_ALL": "C.UTF-8", "QMPATH": "C:\\QM", "QMPARCEL_DRIVE_C": root}
        cases = [
            ("qmparcel add al", ["add", "Alice Cooper"]),
            ("qmparcel add 'car", ["add", "Carol King"]),
            ("qmparcel remove bob", ["remove", "BOB MARLEY"]),
            (f"qmparcel -C {board} clear d", ["-C", board, "clear", "Dave Brubeck"]),
            ("qmparcel list --user ell", ["list", "--user", "Ella Fitzgerald"]),
            ("qmparcel add sysop C", ["add", "sysop", "C:\\"]),
            ("qmparcel add sysop 'C:\\qm\\fi", ["add", "sysop", "C:\\qm\\FILES\\"]),
            ("qmparcel add sysop 'C:\\QM\\FILES\\NE", ["add", "sysop", "C:\\QM\\FILES\\NEWS.TXT"]),
            ("qmparcel add --group 1 C:\\\\QM\\\\FILES\\\\R", ["add", "--group", "1", "C:\\QM\\FILES\\RULES.TXT"]),
            ("qmparcel remove sysop \"C:\\QM\\FILES\\QM", ["remove", "sysop", "C:\\QM\\FILES\\QMDOOR.ZIP"]),
        ]
        shell = Shell(env, board, rcfile)
        try:
            for n, (line, want) in enumerate(cases):
                got = completed(shell, line, n)[1:]  # after the program's name
                expect(got == want, f"{line!r} completes to {got}" + ("" if got == want else f", not {want}"), failures)
        finally:
            shell.close()
    except (OSError, TimeoutError, subprocess.CalledProcessError) as error:
        print(f"FAIL the shell did not run the cases: {error}")
        failures.append(str(error))
    finally:
        shutil.rmtree(top, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
