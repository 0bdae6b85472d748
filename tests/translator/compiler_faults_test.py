#!/usr/bin/env python3
"""compiler_faults_test.py - the programs on which clang's MSP430 code has
been found wrong, built by the compiler of the DOS build at each level.

  compiler_faults_test.py --dos DIR --dosbox-x-prefix DIR --work DIR
                          [--nasm NASM] -- CXX FLAG...

CXX FLAG... are the flags TALMO.COM is built with (-Oz among them); each
program is built with them as they are and with -O0, -Os, -O1 and -O2
after them. For each build, clang's code runs on the MSP430 model
(msp430.py) and the translator's guard (tools/msp430to8086/guard.py)
looks at it:
  - where clang's code is wrong at TALMO.COM's own flags, the guard must
    refuse it (the build of TALMO.COM then stops); a wrong build that the
    guard lets through fails the test, as it could reach TALMO.COM unseen;
  - where it is wrong at another level, the test says so and goes on;
  - every build, right or wrong, is translated without the guard and run
    in DOSBox-X on the 8086, where it must give what clang's code gives:
    the translation is not at fault.
So the test fails when a compiler gets a program wrong in a way that
would reach TALMO.COM, and it prints at which levels today's compiler
gets each wrong, and whether the guard refused it.

Exit status 0, or 1 on a failure; 77 (skipped) without DOSBox-X.
"""

import argparse
import os
import re
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from chain_test import (Com, build_com, compile_msp430,  # noqa: E402
                        entry, model_value, start)
from msp430 import ModelError  # noqa: E402
from run_cases import run_session  # noqa: E402

# (what, source, the value it must give). Its function is test_main.
PROGRAMS = [
    # clang 14 and 19, at -Oz through -O2: the jlo arm keeps the high byte
    # of the loaded word, where only the add.b arm clears it (0xFF01).
    ("a byte of a wider load compared and picked", """\
volatile unsigned long g22 = 0xFFFFFF01UL;
extern "C" unsigned long test_main() {
  return (unsigned char)((unsigned)(unsigned char)g22 % 157u);
}
""", 1),
    # clang 14, at -Oz through -O2 (found by the chain's random test): the
    # signed char comes sign-extended (0xff9a), and only the arm that
    # gives 0 (clr.b) clears the high byte of the unsigned char.
    ("a signed char's byte times a compare", """\
volatile signed char ga = -102;
volatile unsigned char gb = 0xF5;
extern "C" __attribute__((noinline)) unsigned f(signed char a) {
  unsigned char b = gb;
  return (unsigned)(unsigned char)a * (unsigned)(b > (unsigned char)(b - 0x78));
}
extern "C" unsigned test_main() { return f(ga); }
""", 0x9A),
    # Reported of clang at -O1 and -O2: after a rotated loop that shifts a
    # 32-bit value, the high word (0xffff) in place of its low byte.
    ("the low byte after a 32-bit shift loop", """\
volatile unsigned long g = 0xFFFFFFFFUL;
volatile int n = 8;
extern "C" unsigned test_main() {
  unsigned long x = g;
  for (int i = 0; i < n; ++i) x >>= 1;
  return (unsigned char)x;
}
""", 0xFF),
]
LEVELS = ["O0", "Os", "O1", "O2"]
# Which result registers each program's function returns.
MASKS = {"unsigned long": 0xFFFFFFFF, "unsigned": 0xFFFF}


def flags_at(cxx, level):
    """The compiler and TALMO.COM's flags for a build at level: at -O0
    without the -mllvm options that tune the optimiser, as clang 14 fails
    at -O0 with the basic register allocator that TALMO.COM asks for."""
    if level != "O0":
        return cxx
    kept, i = [], 0
    while i < len(cxx):
        if cxx[i] == "-mllvm":
            i += 2
        else:
            kept.append(cxx[i])
            i += 1
    return kept


def main():
    started = start(argparse.ArgumentParser(
        description=__doc__.split("\n")[0]))
    if started is None:
        return 77
    args, work = started
    failed = 0
    builds = []   # (program number, level, .s, what, model's value, mask)
    for k, (what, source, wanted) in enumerate(PROGRAMS, 1):
        mask = MASKS[re.search(r'extern "C" ([\w ]+?) test_main',
                               source).group(1)]
        with open(os.path.join(work, f"p{k}.cc"), "w") as f:
            f.write(source.replace("test_main", entry(k)))
        # "": the flags as TALMO.COM is built with them.
        for level in [""] + LEVELS:
            path, refusal = compile_msp430(flags_at(args.cxx, level), k,
                                           level, work)
            label = f"-{level}" if level else "TALMO.COM's flags"
            try:
                value = model_value(path, k) & mask
            except ModelError as e:
                print(f"FAIL {what}, {label}: the model ran no value: {e}")
                failed += 1
                continue
            right = value == wanted
            print(f"{what}, {label}: clang's code gives {value:#x} on the "
                  f"MSP430 model{'' if right else f', not {wanted:#x}'}; "
                  f"the guard {'refuses' if refusal else 'lets it through'}")
            if not right and not refusal and not level:
                print(f"FAIL {what}: clang's code at TALMO.COM's flags is "
                      "wrong and the guard lets it through")
                failed += 1
            builds.append((k, label, path, what, value, mask))
    # Every build on the 8086, right or wrong, without the guard: the
    # translation gives what clang's code gives.
    coms = []
    for i, (k, label, path, what, value, mask) in enumerate(builds):
        done, refused = build_com(args.cxx, args.dos, f"FAULT{i:03d}",
                                  {k: path}, False, work)
        if refused:
            print(f"FAIL {what}, {label}: the translator refused it: "
                  f"{refused[k]}")
            failed += 1
        coms += [(c, label, what, value, mask) for c, _ in done]
    files, seconds = run_session(args.dosbox_x_prefix,
                                 os.path.join(work, "session"),
                                 [Com(c[0]) for c in coms])
    for com, label, what, value, mask in coms:
        got = files.get(os.path.splitext(os.path.basename(com))[0].upper() +
                        ".OUT")
        got = struct.unpack("<I", got)[0] & mask if got and len(got) == 4 \
            else None
        if got != value:
            print(f"FAIL {what}, {label}: the 8086 gives "
                  f"{'nothing' if got is None else hex(got)}, where clang's "
                  f"code gives {value:#x}")
            failed += 1
    print(f"{len(PROGRAMS)} programs at {len(LEVELS) + 1} levels, each run "
          f"on the 8086 as on the MSP430 model (DOSBox-X session "
          f"{seconds:.1f} s); {failed} failures")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
