#!/usr/bin/env python3
"""msp430to8086 - turns clang's MSP430 assembly into NASM source for the 8086.

TALMO.COM is built from the C++ sources by clang for the MSP430, a 16-bit
little-endian machine whose int and pointers are the 8086 tiny model's. This
tool lowers that assembly, instruction by instruction, to 8086 code that
NASM assembles under "CPU 8086"; NASM then refuses any later instruction.

Usage:
  msp430to8086.py translate -o OUT.asm [--map MAP] [--asm X.asm]... IN.s...
      Writes one NASM program: the --asm files (included in the order given,
      the start-up code first), then the code and data of IN.s reachable
      from the names those files use. With --map, NASM writes a symbol map
      there, for "check".
  msp430to8086.py check --map MAP --com FILE.COM
      Fails when FILE.COM passes the .COM limit or when the memory a run
      needs (com_memory_needed in the map) does not fit in one segment.
Every input the tool does not understand is refused with file:line and the
reason, and status 1; it never guesses.

The work, one module each: assembly reads the input files; flagflow
follows the flags (its header gives the flag rule); lowering gives each
instruction its 8086 code (its header gives the register mapping);
linking keeps what the NASM side reaches and writes the NASM file.
"""

import os
import sys

from assembly import Refusal
from linking import check, translate

__all__ = ["Refusal", "check", "main", "translate"]


def main(argv):
    import argparse
    ap = argparse.ArgumentParser(prog="msp430to8086")
    sub = ap.add_subparsers(dest="command", required=True)
    t = sub.add_parser("translate")
    t.add_argument("-o", "--output", required=True)
    t.add_argument("--map")
    t.add_argument("--asm", action="append", default=[])
    t.add_argument("--no-64-bit-results", action="store_true",
                   help="the program returns no value wider than 32 bits")
    t.add_argument("inputs", nargs="+")
    c = sub.add_parser("check")
    c.add_argument("--map", required=True)
    c.add_argument("--com", required=True)
    args = ap.parse_args(argv)
    try:
        if args.command == "translate":
            result = translate(args.inputs, args.asm, args.map and
                               os.path.abspath(args.map),
                               args.no_64_bit_results)
            with open(args.output, "w", encoding="latin-1") as f:
                f.write(result)
        else:
            check(args.map, args.com)
    except Refusal as e:
        print(f"msp430to8086: {e}", file=sys.stderr)
        return 1
    except OSError as e:
        print(f"msp430to8086: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
