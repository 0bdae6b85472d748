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
from harness import (NO_MAILER, console_lines, put_files,  # noqa: E402
                     report)
import node_loop  # noqa: E402
import run_wine  # noqa: E402

# What cmd says when a loop is wrong; never on a sysop's screen.
SHELL_ERRORS = ["Can't recognize", "not recognized", "cannot find",
                "Could Not Find", "syntax", "File not found"]
OWN = {"RUN.CMD", "SCREEN.TXT"}
CHECKED = ("BBS", "TOOLS", "CALLS")  # the folders whose files are checked
# What cmd says of a command it cannot find: the one shell line of a
# mailer that cannot start, which the loop's sentence follows.
NOT_FOUND = ("Can't recognize 'MALIER' as an internal or external command, "
             "or batch script.")


def settings(word):
    """NODE.CMD's settings for the test's C:, with this mailer word."""
    return {"MAILER": "MAILER DOBBS2.BAT" if word == "FDML" else "MAILER",
            "MAILWORD": word}


def said(sentence):
    return [f"NODE: {sentence}"]


# Each mistake (node_loop.nodes): the settings changed, the BBS folder and
# the console's non-blank rows wanted. TALMO.EXE ends its stop's line
# itself, so each sentence starts a row.
MISTAKES = {
    None: ({}, "program", [
        "Error 5 at pgm-ctr: 310",
        "TALMO: the drop file holds a word TALMO refuses (5)"], {}),
    "no-node-folder": ({"NODEDIR": "C:\\BBS\\NODE9"}, "program",
                       said("there is no node folder C:\\BBS\\NODE9"), {}),
    "no-bbs-folder": ({}, None, said("there is no BBS folder C:\\BBS\\WC"),
                      {}),
    "no-bbs-program": ({}, "folder", said(
        "there is no BBS program WILDCAT.EXE in C:\\BBS\\WC"), {}),
    "no-mailer": ({"MAILER": "MALIER"}, "program", [NOT_FOUND, *said(
        "the mailer could not start (9009): check the MAILER line")], {}),
    # A mailer that starts and ends at once, leaving nothing.
    "mailer-ends-at-once": ({"MAILER": "CMD /C REM"}, "program", [
        "NODE: the mailer ended 10 times in a row with no caller: check",
        "NODE.CMD's MAILER line, and add its event exits to NODE.CMD"], {}),
    "mistyped-mailer": ({}, "program", [
        NO_MAILER,
        "TALMO: the mailer word is not IM, FDNC, FDSW or FDML (1)"], {}),
    # The launch batch a link to nowhere: TALMO, which has its drop file,
    # can neither find nor make it.
    "launch-batch-53": ({}, "dangling", [
        "Error 53 at pgm-ctr: 410",
        "TALMO: the launch batch could not be found or made (53)"], {}),
}
NODES = node_loop.nodes(MISTAKES, settings)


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
        files["BBS/WC"] = None
    if node.bbs in ("program", "dangling"):
        with open(os.path.join(tools, "WILDCAT.EXE"), "rb") as f:
            files["BBS/WC/WILDCAT.EXE"] = f.read()
    loop = node_loop.set_settings(files["BBS/BIN/NODE.CMD"].decode(),
                                  node.settings, lambda name: f"SET {name}=")
    if loop is None:
        return f"NODE.CMD has not one line of each of {node.settings}"
    files["BBS/BIN/NODE.CMD"] = loop.encode()
    for n, (line, _) in enumerate(node.calls, 1):
        files[f"CALLS/CALL{n}.TXT"] = line
    files["RUN.CMD"] = (b"@ECHO OFF\r\nSET PATH=C:\\BBS\\BIN;C:\\TOOLS;%PATH%"
                        b"\r\nCALL NODE 2\r\nSCRDUMP C:\\SCREEN.TXT\r\n")
    return files


def lay_out_drive(drive, files, node):
    for folder in CHECKED:
        shutil.rmtree(os.path.join(drive, folder), ignore_errors=True)
    for name in OWN:
        if os.path.exists(os.path.join(drive, name)):
            os.remove(os.path.join(drive, name))
    put_files(drive, files)
    if node.bbs == "dangling":
        os.symlink(os.path.join(drive, "BBS", "GONE", "DOWC2.BAT"),
                   os.path.join(drive, "BBS", "WC", "DOWC2.BAT"))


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
    lay_out_drive(drive, files, node)
    screen = run_node(drive, env)
    if screen is None:
        return ["NODE.CMD did not come back within 120 s"]
    # Only a row wanted may say what cmd says (NOT_FOUND).
    errors = node_loop.shown([r for r in screen if r not in node.screen],
                             SHELL_ERRORS, "console")
    if screen != node.screen:
        errors.append(f"console {screen}, wanted {node.screen}")
    wc = node_loop.read_files(os.path.join(drive, "BBS", "WC"),
                              ["WCTAIL.TXT", "DOWC2.BAT"])
    errors += node_loop.start_errors(node, wc.get("WCTAIL.TXT"), wc,
                                     "DOWC2.BAT")
    want = node_loop.kept(node, files) | before | OWN
    if node_loop.starts(node):
        want |= {"BBS/WC/DOWC2.BAT", "BBS/WC/WCTAIL.TXT"}
    if node.bbs == "dangling":
        want.add("BBS/WC/DOWC2.BAT")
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
