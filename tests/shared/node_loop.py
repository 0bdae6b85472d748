"""node_loop.py - what the tests of the shipped node loops (the DOS and the
Windows archive's, and the shell's) do alike: the one table of situations
that every loop runs through, a node and a loop's settings changed for
it, the BBS starts and the launch batch its calls must give, the files it
may leave, and checking the nodes one after another. Each test gives each
situation's mistake its own settings, files and sentences, and keeps its
runner and the rest of its checks.
"""

import os

from harness import EXAMPLE_LINE, line2_errors

# A drop file whose fourth word TALMO refuses: the loop takes the call and
# starts no BBS.
REFUSED = b"1 16800 x 2| y /ARQ\r\n"

# The calls of an FDSW node, each with the arguments WILDCAT must receive:
# FDSW with error correction, no caller (an empty drop file), a refused
# word and FDSW with none. The loop goes on after each.
CALLS = [
    (EXAMPLE_LINE, " /B 19200MNP 2 /T"),
    (b"", None),
    (REFUSED, None),
    (b"1 28800 x 2 y /NONE\r\n", " /B 38400 2 /T"),
]

# The situations that every loop runs through, on node 2: its name, the
# mailer word of its settings, its calls, and the setup mistake that ends
# it (None: it ends at STOP.NOW, every call taken). Each test gives each
# mistake its settings, its files and the sentences it must show. A
# mistake of the setup or the mailer takes no call; one of TALMO's words
# or its launch batch takes the first.
FIRST = [(EXAMPLE_LINE, None), (EXAMPLE_LINE, None)]
SITUATIONS = [
    ("fdsw", "FDSW", CALLS, None),
    ("im", "IM", [(b"1 9600 x 2 /None y\r\n", " /B 9600 2 /T"),
                  (b"", None)], None),
    ("fdnc", "FDNC", [(b"1 14400 x 2 /ARQ\r\n", " /B 14400MNP 2 /T")], None),
    # FDML's drop file is DOBBS2.BAT on node 2: the stand-in mailer leaves
    # that name, and a DOBBS.BAT would be a caller of no node.
    ("fdml", "FDML", [(b"1 9600 x 1 y /ARQ\r\n", " /B 9600MNP 1 /T"),
                      (REFUSED, None)], None),
    ("no-node-folder", "FDSW", FIRST, "no-node-folder"),
    ("no-bbs-folder", "FDSW", FIRST, "no-bbs-folder"),
    ("no-bbs-program", "FDSW", FIRST, "no-bbs-program"),
    ("no-mailer", "FDSW", FIRST, "no-mailer"),
    ("mailer-ends-at-once", "FDSW", FIRST, "mailer-ends-at-once"),
    ("mistyped-mailer", "FDSX", FIRST, "mistyped-mailer"),
    ("launch-batch-53", "FDSW", FIRST, "launch-batch-53"),
]
# The mistakes after which the loop has taken no call.
BEFORE_CALLS = {"no-node-folder", "no-bbs-folder", "no-bbs-program",
                "no-mailer", "mailer-ends-at-once"}


class Node:
    """One node loop: its calls, the drop files the callers leave in turn,
    each with the arguments WILDCAT must receive (None: no BBS start); the
    lines wanted of the screen, the console or the terminal; the settings
    changed in the loop ({name: value}); what the BBS folder holds: the
    BBS program ("program"), nothing ("folder") or no folder at all (None);
    and how the loop ends: at STOP.NOW ("stop"), having taken every call,
    or at a setup mistake, found at the first call ("setup") or before it
    ("start"), leaving the calls it did not take."""

    def __init__(self, name, calls, screen, *, settings=None, bbs="program",
                 ends="stop"):
        self.name = name
        self.calls = calls
        self.screen = screen
        self.settings = settings or {}
        self.bbs = bbs
        self.ends = ends


def nodes(mistakes, settings, make=Node):
    """The node (make(...): Node or a test's own) of each situation.
    settings(word) gives the loop's settings for the mailer word;
    mistakes[m] gives, for mistake m, (the settings changed, the BBS
    folder, the lines wanted, more words for make); mistakes[None] gives
    the lines of a refused call, for the loops that end at STOP.NOW."""
    found = []
    for name, word, calls, mistake in SITUATIONS:
        changed, bbs, screen, more = mistakes[mistake]
        if mistake is None:
            ends = "stop"
            if all(line != REFUSED for line, _ in calls):
                screen = []
        else:
            ends = "start" if mistake in BEFORE_CALLS else "setup"
        found.append(make(name, calls, screen, bbs=bbs, ends=ends,
                          settings=dict(settings(word), **changed), **more))
    return found


def set_settings(text, settings, line_of):
    """The loop's text with each setting's line in its settings block
    (line_of(name) is how it begins) given the new value; None if the
    block has not one line of a setting."""
    lines = text.split("\n")
    block = next((n for n, x in enumerate(lines)
                  if "The end of the settings" in x), 0)
    for name, value in settings.items():
        begin = line_of(name)
        at = [n for n, x in enumerate(lines[:block]) if x.startswith(begin)]
        if len(at) != 1:
            return None
        end = "\r" if lines[at[0]].endswith("\r") else ""
        lines[at[0]] = begin + value + end
    return "\n".join(lines)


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
    taken = {"stop": len(node.calls), "setup": 1, "start": 0}[node.ends]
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
