#!/usr/bin/env python3
# What `qmparcel --help` prints is what the manual page and the bash
# completion know: every command form, option and option value of its usage
# lines ("  qmparcel ..."), and every exit status it lists; the completion
# offers nothing that may not come again (-C, add's --group).
#   help_docs_test.py manual BINARY MANPAGE
#   help_docs_test.py completion BINARY COMPLETION
import re
import subprocess
import sys

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"


def help_text(binary):
    run = subprocess.run([binary, "--help"], capture_output=True, text=True, timeout=10)
    if run.returncode != 0:
        sys.exit(f"FAIL {binary} --help ended with status {run.returncode}: {run.stderr.strip()}")
    return run.stdout


def usage_forms(text):
    """Each usage line as (command words, {option: [values]}, options that
    stand before the command); the form ends where two blanks start its
    description."""
    forms = []
    for line in text.splitlines():
        if not line.startswith("  qmparcel"):
            continue
        form = re.split(r"\s{2,}", line.strip())[0].split()[1:]
        words, options, first, last = [], {}, set(), None
        for token in (t.strip("[]") for t in form):
            if token.startswith("-"):
                last = token
                options.setdefault(token, [])
                if not words:
                    first.add(token)
            elif re.fullmatch(r"[a-z][a-z|-]*", token):
                if last:
                    options[last] += token.split("|")
                else:
                    words.append(token)
                last = None
            else:
                last = None
        forms.append((words, options, first))
    return forms


def listed_options(text):
    """Options named at the start of the help's own option lines."""
    found = set()
    for line in text.splitlines():
        head = re.split(r"\s{2,}", line.strip())[0]
        if line.startswith(" ") and head.startswith("-"):
            found |= {t.strip(",") for t in head.split() if t.startswith("-")}
    return found


def exit_statuses(text):
    """The numbers that open the lines after the help's exit-status heading."""
    lines = text.splitlines()
    start = next((i for i, l in enumerate(lines) if re.search(r"exit status", l, re.I)), None)
    if start is None:
        return []
    return [m.group(1) for l in lines[start + 1:] if (m := re.match(r"\s*(\d+)\b", l))]


def rendered_page(manpage):
    """The manual page as plain text, its sections by heading."""
    run = subprocess.run(["groff", "-man", "-Tascii", "-P-cbou", manpage],
                         capture_output=True, text=True, check=True)
    sections, name = {}, None
    for line in run.stdout.splitlines():
        if re.fullmatch(r"[A-Z][A-Z ]+", line):
            name = line
        elif name:
            sections[name] = sections.get(name, "") + line + "\n"
    return sections


def flat(text):
    return " ".join(text.split())


def has_word(word, text):
    return re.search(r"(?<![\w-])" + re.escape(word) + r"(?![\w-])", text) is not None


def check_manual(binary, manpage):
    text = help_text(binary)
    forms = usage_forms(text)
    statuses = exit_statuses(text)
    missing = []
    if not forms:
        missing.append("--help prints no usage lines beginning with '  qmparcel '")
    if not statuses:
        missing.append("--help lists no exit statuses")
    page = rendered_page(manpage)
    whole = flat("".join(page.values()))
    synopsis, commands = flat(page.get("SYNOPSIS", "")), flat(page.get("COMMANDS", ""))
    for words, options, _ in forms:
        phrase = " ".join(words)
        if words and "qmparcel " + phrase not in synopsis:
            missing.append(f"SYNOPSIS lacks the command '{phrase}'")
        if words and not has_word(phrase, commands):
            missing.append(f"COMMANDS lacks '{phrase}'")
        for option, values in options.items():
            if not has_word(option, whole):
                missing.append(f"the page lacks the option {option}")
            missing += [f"the page lacks {option}'s value {v}" for v in values if not has_word(v, whole)]
    missing += [f"the page lacks the option {o}" for o in listed_options(text) if not has_word(o, whole)]
    exit_section = page.get("EXIT STATUS", "")
    for status in statuses:
        if not re.search(r"^\s+(\d+, )*" + status + r"(,|\s|$)", exit_section, re.M):
            missing.append(f"EXIT STATUS lacks the status {status}")
    return missing


def completions(completion, lines):
    """What the completion offers at the end of each command line."""
    script = [f"source {BASH_COMPLETION}", f"source {completion}"]
    for line in lines:
        script += [f"COMP_LINE='{line}'; COMP_POINT=${{#COMP_LINE}}",
                   f"read -ra COMP_WORDS <<< '{line}'",
                   "[[ $COMP_LINE == *' ' ]] && COMP_WORDS+=('')",
                   "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()",
                   "_qmparcel; echo \"${COMPREPLY[*]}\""]
    run = subprocess.run(["bash", "-c", "\n".join(script)], capture_output=True, text=True, check=True)
    return dict(zip(lines, (set(r.split()) for r in run.stdout.splitlines())))


def check_completion(binary, completion):
    forms = usage_forms(help_text(binary))
    if not forms:
        return ["--help prints no usage lines beginning with '  qmparcel '"]
    wanted = {}  # command line -> what its completion must offer
    for words, options, first in forms:
        for i, word in enumerate(words):
            wanted.setdefault(" ".join(["qmparcel", *words[:i], ""]), set()).add(word)
            if "-C" in first:  # the board named first shifts nothing
                wanted.setdefault(" ".join(["qmparcel -C /tmp", *words[:i], ""]), set()).add(word)
        base = " ".join(["qmparcel", *words, *(["1"] if words[:1] == ["group"] else [])])
        for option, values in options.items():
            wanted.setdefault("qmparcel -" if option in first else base + " -", set()).add(option)
            if values:
                wanted.setdefault(f"{base} {option} ", set()).update(values)
    # What must not come back: a second -C, and --group once add has its
    # user (or its group).
    unwanted = {"qmparcel -C /tmp ": {"-C"}, "qmparcel -C /tmp -": {"-C"},
                "qmparcel add alice -": {"--group"}, "qmparcel add --group 1 -": {"--group"},
                "qmparcel -C /tmp add alice --delete -": {"--group"}}
    offered = completions(completion, list(wanted) + list(unwanted))
    return ([f"'{line}' does not offer {sorted(want - offered[line])}"
             for line, want in wanted.items() if not want <= offered[line]] +
            [f"'{line}' offers {sorted(bad & offered[line])} again"
             for line, bad in unwanted.items() if bad & offered[line]])


def main():
    mode, binary, doc = sys.argv[1:4]
    missing = check_manual(binary, doc) if mode == "manual" else check_completion(binary, doc)
    for what in missing:
        print("FAIL " + what)
    print(f"{mode}: {'everything --help names is there' if not missing else 'incomplete'}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
