#!/usr/bin/env python3
"""word_results_test - the C++ that the DOS programs are built from has no
type wider than 32 bits: no long long, no floating point. So none of their
functions returns a value in R14 and R15, which lets the translator's guard
take a return to hand back R12 and R13 alone (--no-64-bit-results).

Usage: word_results_test.py SOURCE...
"""
import re
import sys

WIDE = re.compile(r"\blong\s+long\b|\bdouble\b|\bfloat\b|\b__int128\b|"
                  r"\b_BitInt\b|\b__u?int64|\bu?int64_t\b")


def code(text):
    """The text without its comments, strings and character constants."""
    return re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|'
                  r"'(?:\\.|[^'\\\n])*'", " ", text, flags=re.S)


def main(paths):
    wide = []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for n, line in enumerate(code(f.read()).split("\n"), 1):
                if WIDE.search(line):
                    wide.append(f"{path}:{n}: {line.strip()}")
    for w in wide:
        print(f"a type wider than 32 bits in a DOS program: {w}")
    if not paths:
        print("no sources given")
    return 1 if wide or not paths else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
