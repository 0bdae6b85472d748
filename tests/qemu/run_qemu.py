#!/usr/bin/env python3
"""run_qemu.py - the differential test of talmo built for another Linux
architecture: every case of the shared differential table and its
generated cases (tests/shared/differential.py), each run once by that
architecture's talmo under its emulator and once by the machine's own
talmo, each in a fresh folder of its own. Status, every file written, the
console and standard output must agree byte for byte.

  run_qemu.py --talmo build/talmo --work DIR -- qemu-aarch64 PROGRAM

Exit status: 0 passed, 1 failed.
"""

import argparse
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "shared"))
import harness  # noqa: E402
from differential import cases, generated  # noqa: E402

DROP = "dobbs.bat"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--talmo", required=True, help="the machine's own talmo")
    ap.add_argument("--work", required=True, help="a folder for the runs")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("command", nargs="+",
                    help="the emulator and the other architecture's talmo")
    args = ap.parse_args()
    table = [harness.Case(name, words, files) for name, words, files in
             cases("wc", DROP) + generated("wc", DROP)]
    *runner, program = args.command
    # Each run is in a folder of its own: the programs by their paths.
    own, program = os.path.abspath(args.talmo), os.path.abspath(program)

    def run(case):
        words = [w.encode("latin-1") for w in case.words]
        results = []
        for side, talmo, prefix in (("own", own, []),
                                    ("emulated", program, runner)):
            folder = os.path.join(args.work, case.name, side)
            harness.lay_out(folder, case.files)
            results.append(harness.run_posix(talmo, words, folder, case.files,
                                             runner=prefix))
        return case, harness.compare(results[1], results[0], "emulated")

    return harness.run_group(table, run, args.jobs,
                             label=" ".join(args.command) + ": ")


if __name__ == "__main__":
    sys.exit(main())
