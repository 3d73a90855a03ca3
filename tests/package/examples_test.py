#!/usr/bin/env python3
# The examples of the documents run as they are written there, so none can go
# stale: the README's command-line session on the demo board of a checkout in
# ~/qmparcel and its dd line for both forms of QMPATH that make-demo-board
# prints; the manual page's script and its crontab on a board laid out like a
# DOS one (its /srv/dos/c a scratch directory). Each command's output must be
# the one the document shows.
#   examples_test.py readme BINARY
#   examples_test.py manual BINARY
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_test import CHECKOUT, MAKE_BOARD, entries, expect, program_dir  # noqa: E402
from help_docs_test import rendered_page  # noqa: E402


def session(lines):
    """A shown session's commands ("$ ..." lines), each with the lines it printed."""
    steps = []
    for line in lines:
        if line.startswith("$ "):
            steps.append((line[2:], []))
        elif steps:
            steps[-1][1].append(line)
    return steps


def run_session(steps, env, cwd):
    """The commands in one sh, as typed one after the other; what each printed."""
    script = "".join(f"{command}\necho '@@{i}'\n" for i, (command, _) in enumerate(steps))
    done = subprocess.run(["/bin/sh", "-c", script], cwd=cwd, env=env, capture_output=True, text=True, timeout=60)
    printed = re.split(r"^@@\d+\n", done.stdout, flags=re.M)
    return printed[:len(steps)], done.stderr


def check_session(steps, env, cwd, replace, failures):
    printed, err = run_session(steps, env, cwd)
    for (command, shown), got in zip(steps, printed):
        want = "".join(replace(line) + "\n" for line in shown)
        expect(got == want, f"{command!r} prints what the document shows" + ("" if got == want else
               f": {got!r}, not {want!r} (standard error: {err.strip()!r})"), failures)


def readme_section(name):
    with open(os.path.join(CHECKOUT, "README.md")) as readme:
        text = readme.read()
    start = text.index("## " + name)
    return text[start:text.index("\n## ", start + 1)]


def check_readme(binary):
    failures = []
    top = tempfile.mkdtemp(prefix="qmexamples.")
    try:
        home = os.path.join(top, "home")
        board = os.path.join(home, "qmparcel", "build-demo", "board")
        subprocess.run([MAKE_BOARD, board], check=True, stdout=subprocess.DEVNULL)
        env = {"HOME": home, "PATH": program_dir(binary, top) + ":/usr/bin:/bin", "LC_ALL": "C"}
        # The session of the Scripting section: its first block of "$ " lines.
        blocks = re.findall(r"```\n(.*?)```", readme_section("Scripting"), re.S)
        shown = next(b for b in blocks if b.startswith("$ ")).splitlines()
        replace = lambda line: line.replace("/home/you", home)
        steps = [(c.replace("~", home, 1) if c.startswith("cd ~") else c, out) for c, out in session(shown)]
        check_session(steps, env, home, replace, failures)
        # The dd line of "Your first board", in the board's directory, for both QMPATH forms.
        dd = next(l for l in readme_section("Your first board").splitlines() if l.startswith("dd if="))
        dos = os.path.join(top, "dosc")
        subprocess.run([MAKE_BOARD, "--drive-c", dos], check=True, stdout=subprocess.DEVNULL)
        for where, qmpath, drive, text in ((board, "Q:\\", ("QMPARCEL_DRIVE_Q", board), "Q:\\USERS\\"),
                                           (os.path.join(dos, "QM"), "C:\\QM", ("QMPARCEL_DRIVE_C", dos),
                                            "C:\\QM\\USERS\\")):
            done = subprocess.run(["/bin/sh", "-c", dd], cwd=where, capture_output=True, text=True,
                                  env=dict(env, QMPATH=qmpath, **{drive[0]: drive[1]}))
            expect(done.stdout == text + "\n", f"the dd line with QMPATH={qmpath} shows {done.stdout!r}", failures)
    except (OSError, StopIteration, subprocess.SubprocessError) as error:
        expect(False, f"the README's examples ran: {error!r}", failures)
    finally:
        shutil.rmtree(top, ignore_errors=True)
    return failures


def manual_examples():
    """The manual page's EXAMPLES as plain text, in blocks of lines between blank ones."""
    section = rendered_page(os.path.join(CHECKOUT, "man", "qmparcel.1"))["EXAMPLES"]
    return [[line.strip() for line in block.splitlines()] for block in re.split(r"\n\s*\n", section)]


def check_manual(binary):
    failures = []
    top = tempfile.mkdtemp(prefix="qmexamples.")
    try:
        root = os.path.join(top, "c")
        subprocess.run([MAKE_BOARD, "--drive-c", root], check=True, stdout=subprocess.DEVNULL)
        home = os.path.join(top, "home")
        os.mkdir(home)
        bindir = program_dir(binary, top)
        replace = lambda line: line.replace("/srv/dos/c", root)
        blocks = manual_examples()
        script = next(b for b in blocks if any(l.startswith("$ export QMPATH") for l in b))
        env = {"HOME": home, "PATH": bindir + ":/usr/bin:/bin", "LC_ALL": "C"}
        check_session([(replace(c), out) for c, out in session(script)], env, home, replace, failures)
        # The crontab: its variable lines as cron sets them, then the line's command under sh.
        crontab = next(b for b in blocks if any(re.match(r"([0-9*]+ +){5}", l) for l in b))
        cron_env = {"HOME": home, "PATH": bindir + ":/usr/bin:/bin", "SHELL": "/bin/sh", "LOGNAME": "root"}
        for line in crontab:
            if re.match(r"[A-Z_]+=", line):
                name, value = line.split("=", 1)
                cron_env[name] = replace(value)
        command = replace(next(l for l in crontab if re.match(r"([0-9*]+ +){5}", l)).split(None, 5)[5])
        list_path = os.path.join(root, "QM", "QMRL.LST")
        os.remove(list_path)
        done = subprocess.run(["/bin/sh", "-c", command], cwd=home, env=cron_env, capture_output=True, text=True)
        with open(list_path, "rb") as f:
            flags = f.read()
        files = {file for _, file, _ in entries(flags)}
        expect(done.returncode == 0 and len(flags) == 3 * 71 and files == {b"C:\\QM\\FILES\\NEWS.TXT"},
               f"the crontab's line flags C:\\QM\\FILES\\NEWS.TXT for group 1 (status {done.returncode}, "
               f"{len(flags) // 71} entries of {files}, {done.stderr.strip()!r})", failures)
    except (OSError, StopIteration, subprocess.SubprocessError) as error:
        expect(False, f"the manual's examples ran: {error!r}", failures)
    finally:
        shutil.rmtree(top, ignore_errors=True)
    return failures


def main():
    mode, binary = sys.argv[1:3]
    failures = check_readme(binary) if mode == "readme" else check_manual(binary)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
