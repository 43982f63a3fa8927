#!/usr/bin/env python3
"""Compares the commands and options zelkavo-admin knows with those its manual page documents.

    check-admin-manual.py ZELKAVO-ADMIN MANUAL.1

The commands are read from 'zelkavo-admin --help', the options of each from 'zelkavo-admin COMMAND
--help'. Every command must have its entry in the manual page, every option must be named in its
command's entry, and the page must name no command or option the program does not know.
"""

import os
import re
import subprocess
import sys

def run_help(admin, *words):
    env = dict(os.environ, LC_ALL="C.UTF-8", QT_QPA_PLATFORM="offscreen")
    result = subprocess.run([admin, *words, "--help"], capture_output=True, text=True, env=env)
    if result.returncode != 0:
        sys.exit(f"'{' '.join([admin, *words, '--help'])}' ended with {result.returncode}: {result.stderr}")
    return result.stdout


def program_commands(admin):
    """The two-word commands of the list in 'zelkavo-admin --help'."""
    text = run_help(admin)
    block = text.split("Commands:\n", 1)[1].split("\n\n", 1)[0]
    commands = []
    for line in block.splitlines():
        m = re.match(r"^  ([a-z]+) ([a-z]+)\b", line)
        if m and f"{m[1]} {m[2]}" not in commands:
            commands.append(f"{m[1]} {m[2]}")
    if not commands:
        sys.exit("no commands found in 'zelkavo-admin --help'")
    return commands


def program_options(admin, command):
    """The long options of one command, without the help options every command has."""
    text = run_help(admin, *command.split())
    options = set()
    in_options = False
    for line in text.splitlines():
        if line.startswith("Options:"):
            in_options = True
        elif in_options and not line.strip():
            in_options = False
        elif in_options and line.lstrip().startswith("-"):
            # The names stand in the first column; the description after them may name other options.
            names = line.strip().split("  ", 1)[0]
            options.update(re.findall(r"--([a-z][a-z-]*)", names))
    return options - {"help", "help-all"}


def manual_entries(page, groups):
    """Each command's entry of the page: the command and the long options named in it."""
    entries = {}
    current = None
    header = re.compile(r'^\.BI? "?(%s) ([a-z]+)\b' % "|".join(map(re.escape, groups)))
    previous = ""
    for line in open(page, encoding="ascii"):
        m = header.match(line)
        if m and previous.startswith(".TP"):
            current = f"{m[1]} {m[2]}"
            entries.setdefault(current, set())
        elif line.startswith(".SH"):
            current = None
        if current:
            entries[current].update(re.findall(r"\\-\\-([a-z]+(?:\\-[a-z]+)*)", line))
        previous = line
    return {command: {o.replace("\\-", "-") for o in options} for command, options in entries.items()}


def main():
    admin, page = sys.argv[1], sys.argv[2]
    commands = program_commands(admin)
    groups = sorted({c.split()[0] for c in commands})
    entries = manual_entries(page, groups)
    faults = []
    for command in commands:
        if command not in entries:
            faults.append(f"'{command}' is not documented in {page}")
            continue
        known = program_options(admin, command)
        for option in sorted(known - entries[command]):
            faults.append(f"'{command} --{option}' is not documented in {page}")
        for option in sorted(entries[command] - known):
            faults.append(f"{page} documents '{command} --{option}', which the program does not know")
        print(f"{command}: {', '.join('--' + o for o in sorted(known)) or 'no options'}")
    for command in sorted(set(entries) - set(commands)):
        faults.append(f"{page} documents '{command}', which the program does not know")
    for fault in faults:
        print("FAIL:", fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
