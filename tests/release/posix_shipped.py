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
import shlex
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
# The stand-in mailer: the first call file still in /calls is this caller,
# whose drop file it leaves under the name given, dobbs.bat if none.
for call in /calls/call*; do
  [ -e "$call" ] || break
  [ -s "$call" ] && cp "$call" "${1:-dobbs.bat}"
  rm "$call"
  for more in /calls/call*; do [ -e "$more" ] && exit 0; done
  break
done
: > STOP.NOW
"""

# What a shell says when a loop is wrong, and what DOSBox's sound library
# says: the loop keeps both off the terminal.
UNEXPECTED = ["not found", "Illegal command", "No such file", "cannot",
              "ALSA"]


class Node(node_loop.Node):
    """One node loop (node_loop.Node), with the loop's own status, its
    command words, and whether it runs on a terminal or, as from cron,
    with none."""

    def __init__(self, name, calls, screen, *, status=0, args=("2",),
                 tty=True, **common):
        super().__init__(name, calls, screen, **common)
        self.status = status
        self.args = list(args)
        self.tty = tty


def settings(word):
    """The loop's settings for the test's /bbs, with this mailer word."""
    drop = {"mailer": "mailer dobbs2.bat"} if word == "FDML" else {}
    return dict(drop, bbs_program="WILDCAT.COM", mailer_word=word.lower())


def mistake(sentence):
    return [f"bbs-loop: {sentence}"], {"status": 1}


REFUSED_LINES = ["Error 5 at pgm-ctr: 310",
                 "TALMO: the drop file holds a word TALMO refuses (5)"]
# Each mistake (node_loop.nodes): the settings changed, the BBS folder, the
# lines wanted and the loop's status.
MISTAKES = {
    None: ({}, "program", REFUSED_LINES, {}),
    "no-node-folder": ({"node_dir": "/bbs/node9"}, "program",
                       *mistake("there is no node folder /bbs/node9")),
    "no-bbs-folder": ({}, None, *mistake("there is no BBS folder /bbs/wc")),
    "no-bbs-program": ({}, "folder", *mistake(
        "there is no BBS program WILDCAT.COM in /bbs/wc")),
    "no-mailer": ({"mailer": "malier"}, "program", *mistake(
        "there is no command malier on the PATH")),
    # A mailer that starts and ends at once, leaving nothing.
    "mailer-ends-at-once": ({"mailer": "true"}, "program", *mistake(
        "the mailer ended at once 10 times in a row, with no caller: check "
        "the mailer line")),
    "mistyped-mailer": ({}, "program", [
        NO_MAILER, "TALMO: the mailer word is not IM, FDNC, FDSW or FDML (1)"],
        {"status": 1}),
    # The launch batch a link to nowhere: talmo, which has its drop file,
    # can neither find nor make it.
    "launch-batch-53": ({}, "dangling", [
        "Error 53 at pgm-ctr: 410",
        "TALMO: the launch batch could not be found or made (53)"],
        {"status": 53}),
}


NODES = node_loop.nodes(MISTAKES, settings, Node) + [
    # With no terminal, as from cron, talmo's stop and the loop's sentence
    # are each one line of the log.
    Node("calls-logged", [(REFUSED, None),
                          (EXAMPLE_LINE, " /B 19200MNP 2 /T")],
         REFUSED_LINES, tty=False, settings=settings("FDSW")),
    Node("no-node-number", [(EXAMPLE_LINE, None)],
         ["usage: bbs-loop NODE (bbs-loop 2 answers the calls of node 2)"],
         status=2, args=(), ends="start", settings=settings("FDSW")),
]


def lay_out(root, node, loop, talmo, wildcat):
    """The scratch root of the node, or an error text."""
    with open(loop, encoding="utf-8") as f:
        text = node_loop.set_settings(f.read(), {
            name: shlex.quote(value) for name, value in node.settings.items()
        }, lambda name: name + "=")
    if text is None:
        return f"bbs-loop has not one line of each of {node.settings}"
    os.makedirs(root)
    edited = os.path.join(root + "-bbs-loop")
    with open(edited, "w", encoding="utf-8") as f:
        f.write(text)
    scratch_root.make(root, {"bbs-loop": edited, "talmo": talmo})
    for d in ["calls", "bbs/node2"]:
        os.makedirs(os.path.join(root, d))
    with open(os.path.join(root, "tools", "mailer"), "w") as f:
        f.write(MAILER)
    os.chmod(os.path.join(root, "tools", "mailer"), 0o755)
    wc = os.path.join(root, "bbs", "wc")
    if node.bbs:
        os.makedirs(wc)
    if node.bbs in ("program", "dangling"):
        shutil.copy(wildcat, os.path.join(wc, "WILDCAT.COM"))
    if node.bbs == "dangling":
        os.symlink("/bbs/gone/DOWC2.BAT", os.path.join(wc, "DOWC2.BAT"))
    for n, (line, _) in enumerate(node.calls, 1):
        with open(os.path.join(root, "calls", f"call{n}"), "wb") as f:
            f.write(line)
    return None


def check_node(node, args, work):
    root = os.path.join(work, node.name)
    failed = lay_out(root, node, args.loop, args.talmo, args.wildcat)
    if failed:
        return [failed]
    lines = scratch_root.run(root, " ".join(["bbs-loop"] + node.args),
                             tty=node.tty, blank=True, timeout=60)
    if lines is None:
        return ["the loop did not end within 60 s"]
    errors = []
    while lines and not lines[-1]:
        lines.pop()
    if lines[-1:] != [f"status {node.status}"]:
        errors.append(f"loop status {lines[-1:]}, wanted {node.status}")
    # DOSBox writes nothing on the terminal: every line but the status is
    # talmo's (its beep aside) or the loop's.
    ours = [x.replace("\a", "") for x in lines[:-1] if x]
    if ours != node.screen:
        errors.append(f"terminal {ours}, wanted {node.screen}")
    # The loop's sentence follows talmo's stop on the very next line: no
    # blank line between them, on a terminal or in a log.
    for i, x in enumerate(lines[:-1]):
        if x.startswith("Error ") and not lines[i + 1].startswith("TALMO:"):
            errors.append(f"after {x!r} the terminal shows {lines[i + 1]!r}")
    for phrase in UNEXPECTED:
        if any(phrase in x for x in lines):
            errors.append(f"the terminal shows {phrase!r}: {lines}")
    bbs = os.path.join(root, "bbs")
    made = node_loop.read_files(bbs, ["WCTAIL.TXT", "wc/DOWC2.BAT"])
    errors += node_loop.start_errors(node, made.get("WCTAIL.TXT"), made,
                                     "wc/DOWC2.BAT")
    want = set()
    if node.bbs in ("program", "dangling"):
        want.add("wc/WILDCAT.COM")
    if node.bbs == "dangling":
        want.add("wc/DOWC2.BAT")
    if node_loop.starts(node):
        want |= {"wc/DOWC2.BAT", "WCTAIL.TXT"}
    have = node_loop.files_below(bbs)
    if have != want:
        errors.append(f"files under /bbs {sorted(have)}, wanted "
                      f"{sorted(want)}")
    # DOSBox, given its configuration file, writes none into the home folder.
    home = node_loop.files_below(os.path.join(root, "home"))
    if home:
        errors.append(f"files in the home folder: {sorted(home)}")
    calls = sorted(os.listdir(os.path.join(root, "calls")))
    taken = {"stop": len(node.calls), "setup": 1, "start": 0}[node.ends]
    wanted = [f"call{n}" for n in range(taken + 1, len(node.calls) + 1)]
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
