#!/usr/bin/env python3
"""calls.py - the NASM defines that say which routines of dos.asm,
console.asm, files.asm and runtime.asm one program calls, so that only
those are assembled into it (start.asm's calls(), which keeps every
routine where the build says nothing, as the translator's own tests
assemble them).

Usage: calls.py -o OUT.inc --routines FILE.asm... -- SOURCE...
  writes COM_CALLS, and COM_CALLS_<name> for each routine of the
  --routines files: 1 where a SOURCE (the program's MSP430 assembly and
  its own NASM files), or a routine that is 1, names it outside a comment
  and a preprocessor line, else 0. A routine is the lines from its label
  down to the next label; one that runs on into the next names that one
  in its %if. A name in a string keeps a routine that is not called: that
  costs bytes, never a wrong program; a routine that is called and left
  out stops NASM.
"""
import argparse
import re

NAME = r"[A-Za-z_.$?@][\w.$?@]*"


def used(line):
    """The names a line uses: none in a comment or a preprocessor line."""
    if line.lstrip().startswith("%"):
        return []
    return re.findall(NAME, line.split(";")[0])


def routines(path):
    """The routines of a NASM file, {label: the names its lines use}: each
    name that starts a line with a colon (local ones, .name, aside) and
    the lines down to the next."""
    found, body = {}, None
    with open(path, encoding="latin-1") as f:
        for line in f:
            m = re.match(rf"^({NAME}):", line)
            if m and not m.group(1).startswith("."):
                body = found.setdefault(m.group(1), set())
            if body is not None:
                body.update(used(line))
    return found


def names(path):
    """Every name that a source file uses."""
    found = set()
    with open(path, encoding="latin-1") as f:
        for line in f:
            found.update(used(line))
    return found


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("-o", dest="out", required=True)
    ap.add_argument("--routines", nargs="+", required=True)
    ap.add_argument("sources", nargs="+")
    args = ap.parse_args()
    known = {}
    for path in args.routines:
        known.update(routines(path))
    called = set().union(*(names(p) for p in args.sources))
    # and what the routines that are called use, in turn.
    work = list(called & known.keys())
    while work:
        for name in known[work.pop()] - called:
            called.add(name)
            if name in known:
                work.append(name)
    lines = ["%define COM_CALLS"]
    lines += [f"%define COM_CALLS_{n} {int(n in called)}"
              for n in sorted(known)]
    with open(args.out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
