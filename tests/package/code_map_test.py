#!/usr/bin/env python3
# The CODE-MAP of docs/DEVELOPING.md against the checkout: every file of the mapped folders
# is named there (a folder named with a trailing "/" covers what it holds), and
# every path it names still exists, so the map can neither fall behind nor rot.
import os
import re
import subprocess
import sys

CHECKOUT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MAPPED = ("src/", "tests/", "bench/", "fuzz/", "scripts/", "debian/", "completion/", "man/", "tools/", "docs/", ".ci/")


def checkout_files():
    """The files under version control, or every file when there is no git."""
    try:
        out = subprocess.run(["git", "ls-files"], cwd=CHECKOUT, capture_output=True, text=True, check=True).stdout
        return [f for f in out.splitlines() if os.path.exists(os.path.join(CHECKOUT, f))]
    except (OSError, subprocess.CalledProcessError):
        found = []
        for top, dirs, files in os.walk(CHECKOUT):
            dirs[:] = [d for d in dirs if d != ".git" and not d.startswith("build") and d != "__pycache__"]
            found += [os.path.relpath(os.path.join(top, f), CHECKOUT) for f in files]
        return found


def map_paths():
    """The paths the CODE-MAP's table rows name in backquotes, within the mapped
    folders (the prose around the tables names folders that are no entries)."""
    with open(os.path.join(CHECKOUT, "docs", "DEVELOPING.md")) as doc:
        text = doc.read()
    heading = re.search(r"^(#+) CODE-MAP$", text, re.M)
    section = text[heading.end():]
    end = re.search(r"^#{1,%d} " % len(heading.group(1)), section, re.M)
    section = section[:end.start()] if end else section
    rows = [line for line in section.splitlines() if line.startswith("| `")]
    names = re.findall(r"`([^`\s*]+)`", "\n".join(rows))
    return {n for n in names if n.startswith(MAPPED)}


def main():
    named = map_paths()
    folders = tuple(n for n in named if n.endswith("/"))
    files = [f for f in checkout_files() if f.startswith(MAPPED)]
    missing = sorted(f for f in files if f not in named and not f.startswith(folders))
    stale = sorted(n for n in named if not os.path.exists(os.path.join(CHECKOUT, n)))
    for f in missing:
        print(f"not in the CODE-MAP: {f}")
    for n in stale:
        print(f"in the CODE-MAP but not in the checkout: {n}")
    return 1 if missing or stale else 0


if __name__ == "__main__":
    sys.exit(main())
