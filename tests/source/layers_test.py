#!/usr/bin/env python3
"""The layers as CMakeLists.txt builds them, checked on the includes: no
source or header includes one of a layer it may not use. (The link of each
layer alone catches calls; this catches a header that reaches upwards for a
type or an inline function.) Prints each include that breaks the rule."""
import pathlib
import re
import sys

# What each layer may include besides itself.
MAY_USE = {
    "qm_platform": set(),
    "qm_core": {"qm_platform"},
    "qm_console": {"qm_platform", "qm_core"},
    "qm_screen": {"qm_platform", "qm_core", "qm_console"},
    "qm_cli": {"qm_platform", "qm_core"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_sources(cmake_text):
    """The file of each source, from the explicit lists and the two folders globbed."""
    layers = {}
    for name, layer in (("QM_CORE_SOURCES", "qm_core"), ("QM_CONSOLE_SOURCES", "qm_console"),
                        ("QM_SCREEN_SOURCES", "qm_screen")):
        body = re.search(r"set\(%s(.*?)\)" % name, cmake_text, re.S).group(1)
        for source in body.split():
            layers[source.removeprefix("src/")] = layer
    return layers


def layer_of(path, layers):
    """The layer of a file under src/: its own, its .cpp's, or its folder's."""
    if path.startswith("platform/"):
        return "qm_platform"
    if path.startswith("cli/"):
        return "qm_cli"
    stem = path.rsplit(".", 1)[0]
    if stem + ".cpp" in layers:
        return layers[stem + ".cpp"]
    if path == "shell/main.cpp":
        return "main"
    # Headers of no source of their own: the screen's command tables, the
    # format constants of the core.
    return "qm_core" if path == "host/board_format.h" else "qm_screen"


def main(root):
    root = pathlib.Path(root)
    layers = layer_sources((root / "CMakeLists.txt").read_text(encoding="utf-8"))
    src = root / "src"
    faults = []
    for file in sorted(src.rglob("*.[ch]*")):
        path = str(file.relative_to(src))
        mine = layer_of(path, layers)
        if mine == "main":
            continue
        for included in INCLUDE.findall(file.read_text(encoding="utf-8")):
            theirs = layer_of(included, layers)
            if theirs != mine and theirs not in MAY_USE[mine]:
                faults.append(f"{path} ({mine}) includes {included} ({theirs})")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} includes across layers")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
