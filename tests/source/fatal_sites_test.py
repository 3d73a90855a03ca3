#!/usr/bin/env python3
"""Every fatal-report location (subsystem and number) is written at one call
site only, as a literal, so a report names the operation that failed. Prints
each location used twice, or built from anything but two literals."""
import pathlib
import re
import sys

SITE = re.compile(r"Site\{\s*Subsystem::(\w+)\s*,\s*(0[xX][0-9a-fA-F]+|\d+)\s*\}")
ANY_SITE = re.compile(r"Site\{")


def main(src):
    seen, faults = {}, []
    for path in sorted(pathlib.Path(src).rglob("*.[ch]*")):
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            where = f"{path.relative_to(src)}:{number}"
            literal = SITE.findall(line)
            if len(ANY_SITE.findall(line)) != len(literal):
                faults.append(f"{where}: a location not made of two literals: {line.strip()}")
            for subsystem, value in literal:
                key = (subsystem, int(value, 0))
                if key in seen:
                    faults.append(f"{where}: {subsystem} {key[1]:#x} is also used at {seen[key]}")
                seen.setdefault(key, where)
    for fault in faults:
        print(fault)
    print(f"{len(seen)} locations, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
