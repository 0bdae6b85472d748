"""node_loop.py - what the tests of the shipped node loops (the DOS and the
Windows archive's, and the shell's) do alike: the calls every loop takes,
a node of the DOS or the Windows loop, the BBS starts and the launch batch
its calls must give, the files it may leave, and checking the nodes one
after another. Each test keeps its own nodes, its runner and the rest of
its checks.
"""

import os

from harness import EXAMPLE_LINE, line2_errors

# A drop file whose fourth word TALMO refuses: the loop takes the call and
# starts no BBS.
REFUSED = b"1 16800 x 2| y /ARQ\r\n"

# The calls of every loop's first node, each with the arguments WILDCAT
# must receive: FDSW with error correction, no caller (an empty drop
# file), a refused word and FDSW with none. The loop goes on after each.
CALLS = [
    (EXAMPLE_LINE, " /B 19200MNP 2 /T"),
    (b"", None),
    (REFUSED, None),
    (b"1 28800 x 2 y /NONE\r\n", " /B 38400 2 /T"),
]


class Node:
    """One node loop of the DOS or the Windows archive: its calls, the drop
    files the callers leave in turn, each with the arguments WILDCAT must
    receive (None: no BBS start); the screen rows wanted; how the node
    batch is edited, if at all, as (its line, the line instead); and
    whether the BBS folder is there. A loop that ends at STOP.NOW
    (ends="stop") has taken every call; one that ends at a setup mistake
    leaves the calls after its first."""

    def __init__(self, name, calls, screen, *, edit=None, bbs=True,
                 ends="stop"):
        self.name = name
        self.calls = calls
        self.screen = screen
        self.edit = edit
        self.bbs = bbs
        self.ends = ends


def starts(node):
    """The arguments WILDCAT must receive, a start a call that gives one."""
    return [tail for _, tail in node.calls if tail is not None]


def start_errors(node, recorded, files, batch, width=None):
    """Whether WILDCAT, which records each start's arguments as a line of
    its own (recorded: those bytes, None for no record), started once for
    each call that should start it, in order; and whether files holds the
    launch batch named batch of the last such call (see line2_errors)."""
    wanted = starts(node)
    text = (recorded or b"").decode("cp437")
    errors = []
    if text.split("\r\n")[:-1] != wanted:
        errors.append(f"BBS starts {text!r}, wanted {wanted}")
    if wanted:
        errors += line2_errors(files, batch, "WILDCAT" + wanted[-1], width)
    return errors


def read_files(folder, names):
    """{name: bytes} of the files named ("/" separating folders) that are
    in folder."""
    found = {}
    for name in names:
        path = os.path.join(folder, *name.split("/"))
        if os.path.isfile(path):
            with open(path, "rb") as f:
                found[name] = f.read()
    return found


def files_below(folder):
    """The names of every file below folder, "/" separating folders."""
    found = set()
    for top, _, names in os.walk(folder):
        for n in names:
            rel = os.path.relpath(os.path.join(top, n), folder)
            found.add(rel.replace(os.sep, "/"))
    return found


def kept(node, files):
    """The upper-case names of the files brought ({name: bytes, or None for
    a folder}) that the loop must leave: all but the calls it took."""
    taken = len(node.calls) if node.ends == "stop" else 1
    want = {n.upper() for n, d in files.items() if d is not None}
    return want - {f"CALLS/CALL{n}.TXT" for n in range(1, taken + 1)}


def drive_errors(have, want):
    """The files on the drive that should not be there, and those gone."""
    errors = []
    if have - want:
        errors.append(f"files the loop should not have made: "
                      f"{sorted(have - want)}")
    if want - have:
        errors.append(f"files gone: {sorted(want - have)}")
    return errors


def shown(rows, phrases, where):
    """An error for each phrase, whatever its case, that a row shows."""
    return [f"the {where} shows {p!r}" for p in phrases
            if any(p.lower() in row.lower() for row in rows)]


def check_nodes(nodes, check):
    """Runs check(node) -> errors for each node in turn, with a line a
    node; gives every node's errors, each after the node's name."""
    errors = []
    for node in nodes:
        found = check(node)
        print(f"{'FAIL' if found else 'ok  '} {node.name}")
        errors += [f"{node.name}: {e}" for e in found]
    return errors
