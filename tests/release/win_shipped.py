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
                     put_files, report)
import node_loop  # noqa: E402
from node_loop import Node  # noqa: E402
import run_wine  # noqa: E402

# What cmd says when a loop is wrong; never on a sysop's screen.
SHELL_ERRORS = ["Can't recognize", "not recognized", "cannot find",
                "Could Not Find", "syntax", "File not found"]
TALMO_LINE = "TALMO C:\\BBS\\WC FDSW 3 %1"
OWN = {"RUN.CMD", "SCREEN.TXT"}
CHECKED = ("BBS", "TOOLS", "CALLS")  # the folders whose files are checked


# The nodes (node_loop.Node) of NODE.CMD: the console's non-blank rows
# wanted; the BBS folder is C:\\BBS\\WC. TALMO.EXE ends its stop's line
# itself, so each sentence starts a row.
NODES = [
    Node("calls", node_loop.CALLS,
         ["Error 5 at pgm-ctr: 310",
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
    put_files(drive, files)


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
        found |= {f"{folder}/{n}".upper() for n in
                  node_loop.files_below(os.path.join(drive, folder))}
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
    errors = node_loop.shown(screen, SHELL_ERRORS, "console")
    if screen != node.screen:
        errors.append(f"console {screen}, wanted {node.screen}")
    wc = node_loop.read_files(os.path.join(drive, "BBS", "WC"),
                              ["WCTAIL.TXT", "DOWC2.BAT"])
    errors += node_loop.start_errors(node, wc.get("WCTAIL.TXT"), wc,
                                     "DOWC2.BAT")
    want = node_loop.kept(node, files) | before | OWN
    if node_loop.starts(node):
        want |= {"BBS/WC/DOWC2.BAT", "BBS/WC/WCTAIL.TXT"}
    return errors + node_loop.drive_errors(left_on_drive(drive), want)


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
            errors = node_loop.check_nodes(NODES, lambda node: check_node(
                node, drive, args.env, args.tools, args.archive))
        finally:
            run_wine.stop_server(args.env)
    return report(errors)


if __name__ == "__main__":
    sys.exit(main())
