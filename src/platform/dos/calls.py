#!/usr/bin/env python3
"""calls.py - the NASM defines that name which routines of dos.asm and
runtime.asm one program calls, so that only those are assembled into it
(start.asm's calls(), which every other routine answers with yes where
the build names none, as the translator's own tests assemble them).

Usage: calls.py -o OUT.inc --routines FILE.asm... -- SOURCE...
  writes COM_CALLS, and COM_CALLS_<name> for each routine label of the
  --routines files: 1 where a SOURCE (the program's MSP430 assembly and
  its own NASM files) names it anywhere outside a comment, else 0. A name in a string
  keeps a routine that is not called: that costs bytes, never a wrong
  program; a routine that is called and left out stops NASM.
"""
import argparse
import re

NAME = r"[A-Za-z_.$?@][\w.$?@]*"


def labels(path):
    """The routine labels of a NASM file: each name that starts a line
    with a colon, local ones (.name) aside."""
    with open(path, encoding="latin-1") as f:
        return {m.group(1) for line in f
                if (m := re.match(rf"^({NAME}):", line))
                and not m.group(1).startswith(".")}


def names(path):
    """Every name that a source file uses outside its comments."""
    found = set()
    with open(path, encoding="latin-1") as f:
        for line in f:
            found.update(re.findall(NAME, line.split(";")[0]))
    return found


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("-o", dest="out", required=True)
    ap.add_argument("--routines", nargs="+", required=True)
    ap.add_argument("sources", nargs="+")
    args = ap.parse_args()
    routines = set().union(*(labels(p) for p in args.routines))
    used = set().union(*(names(p) for p in args.sources))
    lines = ["%define COM_CALLS"]
    lines += [f"%define COM_CALLS_{n} {int(n in used)}"
              for n in sorted(routines)]
    with open(args.out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
