#!/usr/bin/env python3
"""win_shipped.py - runs the Windows archive as a sysop does, under wine.

The archive is unpacked into C:\\BBS\\BIN, on the PATH with C:\\TOOLS, of a
wine prefix of the test's own, made as the wine tests make theirs
(run_wine.py); STATUS.EXE's known status comes first, so that a wine that
runs no 32-bit program fails here instead of passing. C:\\TOOLS holds the
stand-in mailer MAILER.EXE: each start hands over one drop file from
C:\\CALLS (an empty one: no caller) and leaves STOP.NOW after the last. So
NODE.CMD runs as shipped, as NODE 2. The stand-in BBS WILDCAT.EXE is in the
BBS folder C:\\BBS\\WC only, and records each start there. The loop runs on
a console, as in a sysop's window, read back at the end with SCRDUMP.EXE.
Each node below checks every BBS start, the console, and every file left
in C:\\ and under C:\\BBS, C:\\TOOLS and C:\\CALLS.

Exit status: 0 passed, 1 failed, 77 skipped (no wine, or no archive).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "shared"))
sys.path.insert(0, os.path.join(here, "..", "win32"))
from harness import (EXAMPLE_LINE, NO_MAILER, console_lines,  # noqa: E402
                     line2_errors)
import run_wine  # noqa: E402

# What cmd says when a loop is wrong; never on a sysop's screen.
SHELL_ERRORS = ["Can't recognize", "not recognized", "cannot find",
                "Could Not Find", "syntax", "File not found"]
TALMO_LINE = "TALMO C:\\BBS\\WC FDSW 3 %1"
REFUSED = b"1 16800 x 2| y /ARQ\r\n"
OWN = {"RUN.CMD", "SCREEN.TXT"}
CHECKED = ("BBS", "TOOLS", "CALLS")  # the folders whose files are checked


class Node:
    """One node loop, as in dos_shipped.py: its calls, each with the
    arguments WILDCAT.EXE must receive (None: no BBS start); the console's
    non-blank rows wanted; how NODE.CMD is edited, if at all; whether the
    BBS folder is there; and whether the loop ends at STOP.NOW, having
    taken every call, or at a setup mistake, at its first call."""

    def __init__(self, name, calls, screen, *, edit=None, bbs=True,
                 ends="stop"):
        self.name = name
        self.calls = calls
        self.screen = screen
        self.edit = edit
        self.bbs = bbs
        self.ends = ends


# TALMO.EXE ends its stop's line itself, so each sentence starts a row.
NODES = [
    Node("calls", [
        (EXAMPLE_LINE, " /B 19200MNP 2 /T"),            # FDSW, corrected
        (b"", None),                                     # no caller
        (REFUSED, None),                                 # refused word
        (b"1 28800 x 2 y /NONE\r\n", " /B 38400 2 /T"),  # FDSW, none
    ], ["Error 5 at pgm-ctr: 310",
        "TALMO: the drop file holds a word TALMO refuses (5)"]),
    Node("no-bbs-folder", [(EXAMPLE_LINE, None), (EXAMPLE_LINE, None)],
         ["Error 76 at pgm-ctr: 410",
          "TALMO: the launch batch folder does not exist (76)"],
         bbs=False, ends="setup"),
    Node("mistyped-mailer", [(EXAMPLE_LINE, None), (EXAMPLE_LINE, None)],
         [NO_MAILER,
          "TALMO: the mailer word is not IM, FDNC, FDSW or FDML (1)"],
         edit=(TALMO_LINE, "TALMO C:\\BBS\\WC FDSX 3 %1"), ends="setup"),
]


def node_files(node, archive, tools):
    """The files of the node's C: drive below the folders checked, or an
    error text."""
    files = {"BBS/NODE2": None, "CALLS": None, "TOOLS": None}
    with zipfile.ZipFile(archive) as z:
        for i in z.infolist():
            files["BBS/BIN/" + i.filename] = z.read(i)
    for tool in ["MAILER.EXE", "SCRDUMP.EXE"]:
        with open(os.path.join(tools, tool), "rb") as f:
            files["TOOLS/" + tool] = f.read()
    if node.bbs:
        with open(os.path.join(tools, "WILDCAT.EXE"), "rb") as f:
            files["BBS/WC/WILDCAT.EXE"] = f.read()
    if node.edit:
        lines = files["BBS/BIN/NODE.CMD"].split(b"\r\n")
        old, new = (x.encode() for x in node.edit)
        if lines.count(old) != 1:
            return f"NODE.CMD has not one line {node.edit[0]!r}"
        lines[lines.index(old)] = new
        files["BBS/BIN/NODE.CMD"] = b"\r\n".join(lines)
    for n, (line, _) in enumerate(node.calls, 1):
        files[f"CALLS/CALL{n}.TXT"] = line
    files["RUN.CMD"] = (b"@ECHO OFF\r\nSET PATH=C:\\BBS\\BIN;C:\\TOOLS;%PATH%"
                        b"\r\nCALL NODE 2\r\nSCRDUMP C:\\SCREEN.TXT\r\n")
    return files


def lay_out_drive(drive, files):
    for folder in CHECKED:
        shutil.rmtree(os.path.join(drive, folder), ignore_errors=True)
    for name in OWN:
        if os.path.exists(os.path.join(drive, name)):
            os.remove(os.path.join(drive, name))
    for name, data in files.items():
        path = os.path.join(drive, *name.split("/"))
        if data is None:
            os.makedirs(path, exist_ok=True)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)


def run_node(drive, env):
    """Runs RUN.CMD with wine's cmd on a fresh 80x25 pseudo-terminal, so
    that there is a console as in a sysop's window. Returns the console's
    non-blank rows as SCRDUMP.EXE read them, None when the loop did not
    come back."""
    try:
        subprocess.run(["script", "-qec",
                        "stty rows 25 cols 80; exec wine cmd /c RUN.CMD",
                        "/dev/null"], cwd=drive, env=env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120,
                       start_new_session=True)
    except subprocess.TimeoutExpired:
        return None
    try:
        with open(os.path.join(drive, "SCREEN.TXT"), "rb") as f:
            return console_lines(f.read().rsplit(b"\n", 2)[0])
    except OSError:
        return None


def left_on_drive(drive):
    """The files in C:\\ itself and below the folders checked, by their
    upper-case names."""
    found = {n.upper() for n in os.listdir(drive)
             if os.path.isfile(os.path.join(drive, n))}
    for folder in CHECKED:
        for top, _, names in os.walk(os.path.join(drive, folder)):
            rel = os.path.relpath(top, drive).replace(os.sep, "/")
            found |= {f"{rel}/{n}".upper() for n in names}
    return found


def check_node(node, drive, env, tools, archive):
    files = node_files(node, archive, tools)
    if isinstance(files, str):
        return [files]
    before = {n.upper() for n in os.listdir(drive)
              if os.path.isfile(os.path.join(drive, n))}
    lay_out_drive(drive, files)
    screen = run_node(drive, env)
    if screen is None:
        return ["NODE.CMD did not come back within 120 s"]
    errors = []
    for phrase in SHELL_ERRORS:
        if any(phrase.lower() in row.lower() for row in screen):
            errors.append(f"the console shows {phrase!r}")
    if screen != node.screen:
        errors.append(f"console {screen}, wanted {node.screen}")
    starts = [tail for _, tail in node.calls if tail is not None]
    tails = os.path.join(drive, "BBS", "WC", "WCTAIL.TXT")
    recorded = open(tails, "rb").read().decode() if os.path.exists(tails) \
        else ""
    if recorded.split("\r\n")[:-1] != starts:
        errors.append(f"BBS starts {recorded!r}, wanted {starts}")
    if starts:
        with open(os.path.join(drive, "BBS", "WC", "DOWC2.BAT"), "rb") as f:
            errors += line2_errors({"DOWC2.BAT": f.read()}, "DOWC2.BAT",
                                   "WILDCAT" + starts[-1])
    taken = len(node.calls) if node.ends == "stop" else 1
    want = {n.upper() for n, d in files.items() if d is not None}
    want -= {f"CALLS/CALL{n}.TXT" for n in range(1, taken + 1)}
    want |= before | OWN
    if starts:
        want |= {"BBS/WC/DOWC2.BAT", "BBS/WC/WCTAIL.TXT"}
    have = left_on_drive(drive)
    if have - want:
        errors.append(f"files the loop should not have made: "
                      f"{sorted(have - want)}")
    if want - have:
        errors.append(f"files gone: {sorted(want - have)}")
    return errors


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--archive", required=True)
    ap.add_argument("--tools", required=True,
                    help="the wine tests' programs: STATUS.EXE, MAILER.EXE, "
                         "WILDCAT.EXE and SCRDUMP.EXE")
    args = ap.parse_args()
    if not shutil.which("wine") or not os.path.exists(args.archive):
        print("skipped: no wine, or no", args.archive)
        return 77
    args.tools = os.path.abspath(args.tools)
    errors = []
    with tempfile.TemporaryDirectory() as work:
        prefix = os.path.join(work, "prefix")
        args.env = run_wine.wine_env(prefix)
        try:
            run_wine.make_prefix(prefix, args.env, args.tools)
            if not run_wine.known_status(args):
                return 1
            drive = os.path.join(prefix, "drive_c")
            for node in NODES:
                found = check_node(node, drive, args.env, args.tools,
                                   args.archive)
                print(f"{'FAIL' if found else 'ok  '} {node.name}")
                errors += [f"{node.name}: {e}" for e in found]
        finally:
            run_wine.stop_server(args.env)
    for e in errors:
        print("FAIL", e)
    print("passed" if not errors else f"{len(errors)} failed")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
