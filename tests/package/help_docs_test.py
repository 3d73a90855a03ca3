#!/usr/bin/env python3
# What the program says of itself is what the manual page and the bash
# completion know. `qmparcel --help` gives the program's own forms and
# options, its exit statuses and the commands; `qmparcel help COMMAND` gives
# each command's forms and options as its entry holds them. The manual page
# must name every command in SYNOPSIS and COMMANDS, each of its options and
# option values beside it, and every exit status; the completion must offer
# every command (also after help), option and value, and nothing that may not
# come again (-C, add's --group).
#   help_docs_test.py manual BINARY MANPAGE
#   help_docs_test.py completion BINARY COMPLETION
import re
import subprocess
import sys

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"
COMMAND_FORM = "  qmparcel [-C DIR] "


def run(binary, *args):
    done = subprocess.run([binary, *args], capture_output=True, text=True, timeout=10)
    if done.returncode != 0:
        sys.exit(f"FAIL {binary} {' '.join(args)} ended with status {done.returncode}: {done.stderr.strip()}")
    return done.stdout


def sections(text):
    """The lines under each heading of a help ("Usage:", "Options:", ...)."""
    found, name = {}, None
    for line in text.splitlines():
        if re.fullmatch(r"[A-Z][a-z ]*:", line):
            name = line[:-1]
            found[name] = []
        elif name and line:
            found[name].append(line)
    return found


def joined_forms(lines):
    """The usage lines with each form that the help wrapped (its further
    lines indented deeper, under the command) joined into one line."""
    forms = []
    for line in lines:
        if line.startswith("   ") and forms and not line.lstrip().startswith("qmparcel"):
            forms[-1] += " " + line.strip()
        else:
            forms.append(line)
    return forms


def parse_form(line):
    """A usage line as (command words, {option: [values]}, options that stand
    before the command); the form ends where two blanks start a description."""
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
    return words, options, first


def option_names(lines):
    """The options named at the start of a help's option lines."""
    found = set()
    for line in lines:
        head = re.split(r"\s{2,}", line.strip())[0]
        if line.startswith("  ") and head.startswith("-"):
            found |= {t.strip(",") for t in head.split() if t.startswith("-")}
    return found


def read_help(binary):
    """The program's own forms, options and exit statuses, and per command
    (as --help names them) its forms and options from help COMMAND."""
    text = run(binary, "--help")
    parts = sections(text)
    usage = joined_forms(parts.get("Usage", []))
    program = [parse_form(l) for l in usage if l.startswith("  qmparcel") and not l.startswith(COMMAND_FORM)]
    names = []
    for line in usage:
        if line.startswith(COMMAND_FORM):
            name = " ".join(parse_form(line)[0])
            if name not in names:
                names.append(name)
    commands = {}
    for name in names:
        own = sections(run(binary, "help", *name.split()))
        forms = [parse_form(l) for l in joined_forms(own.get("Usage", [])) if l.startswith("  qmparcel")]
        options = option_names(own.get("Options", []))
        for _, form_options, _ in forms:
            options |= set(form_options) - {"-C"}
        values = {v for _, o, _ in forms for vs in o.values() for v in vs}
        commands[name] = {"forms": forms, "options": options, "values": values,
                          "own": own}
    statuses = [m.group(1) for l in parts.get("Exit status", []) if (m := re.match(r"\s*(\d+)\b", l))]
    return program, option_names(parts.get("Options", [])), statuses, commands


def entry_faults(commands):
    """What a command's own help gets wrong: an option of its list that no
    form names or the other way round, a form of another command, no example."""
    faults = []
    for name, command in commands.items():
        listed = option_names(command["own"].get("Options", []))
        in_forms = {o for _, opts, _ in command["forms"] for o in opts} - {"-C"}
        faults += [f"help {name}: {o} is in no usage line" for o in sorted(listed - in_forms)]
        faults += [f"help {name}: {o} of its usage is not among its options" for o in sorted(in_forms - listed)]
        faults += [f"help {name}: a usage line of '{' '.join(w)}'" for w, _, _ in command["forms"]
                   if " ".join(w) != name]
        example = command["own"].get("Example", [])
        if not example or not (example[0].strip() + " ").startswith(f"qmparcel {name} "):
            faults.append(f"help {name}: no example that begins 'qmparcel {name}'")
    return faults


def rendered_page(manpage):
    """The manual page as plain text, its sections by heading."""
    run_groff = subprocess.run(["groff", "-man", "-Tascii", "-P-cbou", manpage],
                               capture_output=True, text=True, check=True)
    found, name = {}, None
    for line in run_groff.stdout.splitlines():
        if re.fullmatch(r"[A-Z][A-Z ]+", line):
            name = line
        elif name:
            found[name] = found.get(name, "") + line + "\n"
    return found


def items(section):
    """A section's tagged paragraphs, each as one flat text that starts with
    its tag: a line at the section's indent after a blank line starts one."""
    found, current, blank = [], None, True
    for line in section.splitlines():
        if blank and re.match(r" {7}\S", line):
            current = [line]
            found.append(current)
        elif current is not None:
            current.append(line)
        blank = not line.strip()
    return [flat("\n".join(i)) for i in found]


def flat(text):
    return " ".join(text.split())


def has_word(word, text):
    return re.search(r"(?<![\w-])" + re.escape(word) + r"(?![\w-])", text) is not None


def begins_with_words(text, words):
    return text == words or text.startswith(words + " ")


def check_manual(binary, manpage):
    program, options, statuses, commands = read_help(binary)
    missing = entry_faults(commands)
    if not commands:
        missing.append("--help names no command in usage lines beginning with '" + COMMAND_FORM.strip() + "'")
    if not statuses:
        missing.append("--help lists no exit statuses")
    page = rendered_page(manpage)
    whole = flat("".join(page.values()))
    synopsis = flat(page.get("SYNOPSIS", ""))
    described = items(page.get("COMMANDS", ""))
    # Each form of the synopsis, from one "qmparcel" to the next.
    synopsis_forms = [flat(f) for f in re.split(r"(?<![\w-])qmparcel(?![\w-])", synopsis)[1:]]
    for words, form_options, _ in program:
        phrase = " ".join(words)
        if words and not any(begins_with_words(f, phrase) for f in synopsis_forms):
            missing.append(f"SYNOPSIS lacks the form 'qmparcel {phrase}'")
        if words and not any(begins_with_words(i, phrase) for i in described):
            missing.append(f"COMMANDS lacks '{phrase}'")
        missing += [f"the page lacks the option {o}" for o in form_options if not has_word(o, whole)]
    missing += [f"the page lacks the option {o}" for o in sorted(options) if not has_word(o, whole)]
    for name, command in commands.items():
        forms = " ".join(f for f in synopsis_forms if begins_with_words(f, name))
        text = " ".join(i for i in described if begins_with_words(i, name))
        if not forms:
            missing.append(f"SYNOPSIS lacks the command '{name}'")
        if not text:
            missing.append(f"COMMANDS lacks '{name}'")
        for option in sorted(command["options"]):
            if forms and not has_word(option, forms):
                missing.append(f"SYNOPSIS lacks {name}'s option {option}")
            if text and not has_word(option, text):
                missing.append(f"COMMANDS lacks {name}'s option {option}")
        missing += [f"COMMANDS lacks {name}'s option value {v}" for v in sorted(command["values"])
                    if text and not has_word(v, text)]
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
    done = subprocess.run(["bash", "-c", "\n".join(script)], capture_output=True, text=True, check=True)
    return dict(zip(lines, (set(r.split()) for r in done.stdout.splitlines())))


def check_completion(binary, completion):
    program, _, _, commands = read_help(binary)
    missing = entry_faults(commands)
    if not commands:
        return missing + ["--help names no command in usage lines beginning with '" + COMMAND_FORM.strip() + "'"]
    wanted = {}  # command line -> what its completion must offer

    def want(line, *offered):
        wanted.setdefault(line, set()).update(offered)

    for words, options, _ in program:
        want("qmparcel ", *words, *options)
    for name, command in commands.items():
        words = name.split()
        for i, word in enumerate(words):
            for before in (["qmparcel"], ["qmparcel", "-C", "/tmp"], ["qmparcel", "help"]):
                want(" ".join([*before, *words[:i], ""]), word)
        base = " ".join(["qmparcel", *words, *(["1"] if words[:1] == ["group"] else [])])
        want("qmparcel -", "-C")
        for option in command["options"]:
            want(base + " -", option)
        for _, options, _ in command["forms"]:
            for option, values in options.items():
                if values:
                    want(f"{base} {option} ", *values)
    # What must not come back: a second -C, and --group once add has its
    # user (or its group).
    unwanted = {"qmparcel -C /tmp ": {"-C"}, "qmparcel -C /tmp -": {"-C"},
                "qmparcel add alice -": {"--group"}, "qmparcel add --group 1 -": {"--group"},
                "qmparcel -C /tmp add alice --delete -": {"--group"}}
    offered = completions(completion, list(wanted) + list(unwanted))
    return (missing +
            [f"'{line}' does not offer {sorted(want - offered[line])}"
             for line, want in wanted.items() if not want <= offered[line]] +
            [f"'{line}' offers {sorted(bad & offered[line])} again"
             for line, bad in unwanted.items() if bad & offered[line]])


def main():
    mode, binary, doc = sys.argv[1:4]
    missing = check_manual(binary, doc) if mode == "manual" else check_completion(binary, doc)
    for what in missing:
        print("FAIL " + what)
    print(f"{mode}: {'everything the help names is there' if not missing else 'incomplete'}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
