#!/usr/bin/env python3
"""The layers are the folders of src/: no source or header includes one of a
layer it may not use, told by the first component of each path. (The link of
each layer alone catches calls; this catches a header that reaches upwards
for a type or an inline function.) Prints each include that breaks the rule,
and any file under src/ that is in no layer's folder."""
import pathlib
import re
import sys

# What each layer may include besides itself; main.cpp may include anything.
MAY_USE = {
    "platform": set(),
    "core": {"platform"},
    "console": {"platform", "core"},
    "screen": {"platform", "core", "console"},
    "cli": {"platform", "core"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(path):
    """The layer of a path under src/: its first folder."""
    return path.split("/", 1)[0] if "/" in path else None


def main(root):
    src = pathlib.Path(root) / "src"
    faults = []
    for file in sorted(src.rglob("*.[ch]*")):
        path = str(file.relative_to(src))
        if path == "main.cpp":
            continue
        mine = layer_of(path)
        if mine not in MAY_USE:
            faults.append(f"{path} is in no layer's folder")
            continue
        for included in INCLUDE.findall(file.read_text(encoding="utf-8")):
            theirs = layer_of(included)
            if theirs in MAY_USE and theirs != mine and theirs not in MAY_USE[mine]:
                faults.append(f"{path} ({mine}) includes {included} ({theirs})")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} includes across layers")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
