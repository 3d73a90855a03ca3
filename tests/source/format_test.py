#!/usr/bin/env python3
"""The C and C++ sources follow the tree's .clang-format: clang-format, asked
to change nothing, finds nothing to change. Prints the files it would change
and the first of its complaints; `clang-format -i FILE` mends one."""
import pathlib
import shutil
import subprocess
import sys

FOLDERS = ("src", "tests", "bench", "fuzz", "tools")


def sources(root):
    """Every .c, .cpp and .h file under the tree's source folders."""
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in (".c", ".cpp", ".h") and path.is_file():
                yield path


def main(root):
    tool = shutil.which("clang-format")
    if tool is None:
        print("clang-format is not installed (scripts/install-deps installs it)")
        return 1
    files = list(sources(root))
    ran = subprocess.run([tool, "--dry-run", "-Werror", "--style=file", *map(str, files)],
                         cwd=root, capture_output=True, text=True)
    if ran.returncode == 0:
        return 0
    unformatted = sorted({line.split(":", 1)[0] for line in ran.stderr.splitlines() if ": error:" in line})
    for name in unformatted:
        print("not formatted:", pathlib.Path(name).relative_to(root) if name.startswith("/") else name)
    print(ran.stderr[:2000])
    return 1


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1]).resolve()))
