#!/usr/bin/env python3
"""posix_shipped.py - runs the shell node loop bbs-loop as a sysop does.

The loop names /bbs itself, so it runs in a scratch root of its own
(tests/shared/scratch_root.py), whose /bbs is the test's. The loop, talmo
and the stand-in mailer are in /tools, on the PATH; DOSBox is the
machine's own. The mailer hands over one drop file from /calls per
start (an empty one: no caller) and leaves STOP.NOW after the last. The
BBS is the DOS tests' WILDCAT.COM, in /bbs/wc only, which DOSBox starts
from the launch batch and which records each start in /bbs/WCTAIL.TXT.
The loop runs as "bbs-loop 2" on a pseudo-terminal, as in a sysop's
window, and once with none, as from cron; each node below checks every BBS start, the terminal's lines of
talmo and of the loop, the loop's status and every file left under /bbs.

Exit status: 0 passed, 1 failed, 77 skipped (no dosbox, or no namespaces).
"""

import argparse
import os
import shutil
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "shared"))
from harness import EXAMPLE_LINE, NO_MAILER, report  # noqa: E402
import node_loop  # noqa: E402
from node_loop import REFUSED  # noqa: E402
import scratch_root  # noqa: E402

MAILER = """#!/bin/sh
# The stand-in mailer: the first call file still in /calls is this caller.
for call in /calls/call*; do
  [ -e "$call" ] || break
  [ -s "$call" ] && cp "$call" dobbs.bat
  rm "$call"
  for more in /calls/call*; do [ -e "$more" ] && exit 0; done
  break
done
: > STOP.NOW
"""

# What a shell says when a loop is wrong (DOSBox's sound library aside).
UNEXPECTED = ["not found", "Illegal command", "No such file", "cannot"]


class Node:
    """One node loop, as node_loop.Node is the archives': its calls, each with the
    arguments WILDCAT.COM must receive (None: no BBS start); the
    terminal's lines of talmo and of the loop; the loop's own status;
    whether the BBS folder is there; how the loop ends: at STOP.NOW,
    having taken every call, or at a setup mistake, at its first call; and
    whether it runs on a terminal or, as from cron, with none."""

    def __init__(self, name, calls, lines, *, status=0, bbs=True, args=("2",),
                 ends="stop", tty=True):
        self.name = name
        self.tty = tty
        self.calls = calls
        self.lines = lines
        self.status = status
        self.bbs = bbs
        self.args = list(args)
        self.ends = ends


NODES = [
    Node("calls", node_loop.CALLS,
         ["Error 5 at pgm-ctr: 310",
          "TALMO: the drop file holds a word TALMO refuses (5)"]),
    # With no terminal, as from cron, talmo's stop and the loop's sentence
    # are each one line of the log.
    Node("calls-logged", [
        (REFUSED, None),
        (EXAMPLE_LINE, " /B 19200MNP 2 /T"),
    ], ["Error 5 at pgm-ctr: 310",
        "TALMO: the drop file holds a word TALMO refuses (5)"], tty=False),
    Node("no-bbs-folder", [(EXAMPLE_LINE, None), (EXAMPLE_LINE, None)],
         ["Error 76 at pgm-ctr: 410",
          "TALMO: the launch batch folder does not exist (76)"],
         status=76, bbs=False, ends="setup"),
    Node("no-node-number", [(EXAMPLE_LINE, None)],
         ["usage: bbs-loop NODE (bbs-loop 2 answers the calls of node 2)"],
         status=2, args=(), ends="setup"),
]


def lay_out(root, node, loop, talmo, wildcat):
    scratch_root.make(root, {"bbs-loop": loop, "talmo": talmo})
    for d in ["calls", "bbs/node2"]:
        os.makedirs(os.path.join(root, d))
    with open(os.path.join(root, "tools", "mailer"), "w") as f:
        f.write(MAILER)
    os.chmod(os.path.join(root, "tools", "mailer"), 0o755)
    if node.bbs:
        os.makedirs(os.path.join(root, "bbs", "wc"))
        shutil.copy(wildcat, os.path.join(root, "bbs", "wc", "WILDCAT.COM"))
    for n, (line, _) in enumerate(node.calls, 1):
        with open(os.path.join(root, "calls", f"call{n}"), "wb") as f:
            f.write(line)


def check_node(node, args, work):
    root = os.path.join(work, node.name)
    lay_out(root, node, args.loop, args.talmo, args.wildcat)
    lines = scratch_root.run(root, " ".join(["bbs-loop"] + node.args),
                             tty=node.tty, blank=True)
    if lines is None:
        return ["the loop did not end within 240 s"]
    errors = []
    while lines and not lines[-1]:
        lines.pop()
    if lines[-1:] != [f"status {node.status}"]:
        errors.append(f"loop status {lines[-1:]}, wanted {node.status}")
    # DOSBox writes its own start-up lines; talmo's and the loop's are
    # those of talmo's messages and the loop's sentences.
    ours = [x for x in lines if x.startswith(("Error ", "TALMO:", "usage:",
                                              NO_MAILER))]
    if ours != node.lines:
        errors.append(f"terminal {ours}, wanted {node.lines}")
    # The loop's sentence follows talmo's stop on the very next line: no
    # blank line between them, on a terminal or in a log.
    for i, x in enumerate(lines[:-1]):
        if x.startswith("Error ") and not lines[i + 1].startswith("TALMO:"):
            errors.append(f"after {x!r} the terminal shows {lines[i + 1]!r}")
    for phrase in UNEXPECTED:
        if any(phrase in x for x in lines if not x.startswith("ALSA")):
            errors.append(f"the terminal shows {phrase!r}: {lines}")
    bbs = os.path.join(root, "bbs")
    made = node_loop.read_files(bbs, ["WCTAIL.TXT", "wc/DOWC2.BAT"])
    errors += node_loop.start_errors(node, made.get("WCTAIL.TXT"), made,
                                     "wc/DOWC2.BAT")
    want = {"wc/WILDCAT.COM"} if node.bbs else set()
    if node_loop.starts(node):
        want |= {"wc/DOWC2.BAT", "WCTAIL.TXT"}
    have = node_loop.files_below(bbs)
    if have != want:
        errors.append(f"files under /bbs {sorted(have)}, wanted "
                      f"{sorted(want)}")
    calls = sorted(os.listdir(os.path.join(root, "calls")))
    wanted = [] if node.ends == "stop" else \
        [f"call{n}" for n in range(2, len(node.calls) + 1)]
    if node.args == []:
        wanted = [f"call{n}" for n in range(1, len(node.calls) + 1)]
    if calls != wanted:
        errors.append(f"calls left {calls}, wanted {wanted}")
    return errors


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--loop", required=True)
    ap.add_argument("--talmo", required=True)
    ap.add_argument("--wildcat", required=True)
    args = ap.parse_args()
    missing = scratch_root.missing() or (
        None if shutil.which("dosbox") else "no dosbox")
    if missing:
        print(f"skipped: {missing}")
        return 77
    with tempfile.TemporaryDirectory() as work:
        errors = node_loop.check_nodes(
            NODES, lambda node: check_node(node, args, work))
    return report(errors)


if __name__ == "__main__":
    sys.exit(main())
