#!/usr/bin/env python3
"""win_shipped.py - runs the Windows archive as a sysop does, under wine.

talmo-<version>-win.zip is unpacked into C:\\BBS\\BIN, on the PATH, of a
wine prefix of the test's own, and its NODE.CMD is run with only the
MAILER line pointed at the stand-in MAILER.EXE, which hands over one drop
file from a list per call and leaves STOP.NOW after the last. The node's
folders are the ones NODE.CMD names, C:\\BBS\\NODE2 and C:\\BBS\\WC. The
stand-in WILDCAT.EXE of the wine tests records each start; the calls are
checked one by one, the loop must go on after the call that TALMO refuses,
and it must reach its end. It runs on a console, as in a sysop's window,
read back at the end with SCRDUMP.EXE: TALMO's stop and the loop's message
on rows of their own. The prefix is made as the wine tests make theirs
(run_wine.py), and STATUS.EXE's known status comes first, so that a wine
that runs no 32-bit program fails here instead of passing.

Exit status: 0 passed, 1 failed, 77 skipped (no wine, or no archive).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

from dos_shipped import check_calls, read, report

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "win32"))
import run_wine  # noqa: E402

ZIP = "talmo-1.1-win.zip"
NOBBS = "No BBS started for this call."

# The drop files the callers leave in turn, and per call the arguments
# WILDCAT.EXE must receive (None: TALMO refuses the line with the stop
# REFUSAL, and the loop goes on without starting the BBS).
CALLS = [
    (b"1 16800 x 2 y /ARQ\r\n", " /B 19200MNP 2 /T"),    # FDSW, corrected
    (b"1 16800 x 2| y /ARQ\r\n", None),                   # refused word
    (b"1 28800 x 2 y /NONE\r\n", " /B 38400 2 /T"),       # FDSW, none
]
REFUSAL = "Error 5 at pgm-ctr: 310"


def lay_out(drive, archive, tools):
    """The node as NODE.CMD expects it, the archive in C:\\BBS\\BIN, the
    stand-ins in C:\\TOOLS and the calls in C:\\CALLS."""
    for folder in ["BBS/BIN", "BBS/NODE2", "BBS/WC", "TOOLS", "CALLS"]:
        os.makedirs(os.path.join(drive, folder))
    with zipfile.ZipFile(archive) as z:
        z.extractall(os.path.join(drive, "BBS", "BIN"))
    for tool in ["MAILER.EXE", "WILDCAT.EXE", "SCRDUMP.EXE"]:
        shutil.copy(os.path.join(tools, tool), os.path.join(drive, "TOOLS"))
    for n, (line, _) in enumerate(CALLS, 1):
        with open(os.path.join(drive, "CALLS", f"CALL{n}.TXT"), "wb") as f:
            f.write(line)
    node = os.path.join(drive, "BBS", "BIN", "NODE.CMD")
    with open(node, "rb") as f:
        lines = f.read().decode("utf-8").split("\r\n")
    if lines.count("MAILER") != 1:
        return "NODE.CMD has not one line 'MAILER'"
    lines[lines.index("MAILER")] = "C:\\TOOLS\\MAILER.EXE"
    with open(node, "wb") as f:
        f.write("\r\n".join(lines).encode("utf-8"))
    with open(os.path.join(drive, "RUN.CMD"), "wb") as f:
        f.write(b"@ECHO OFF\r\nSET PATH=C:\\BBS\\BIN;C:\\TOOLS;%PATH%\r\n"
                b"CALL C:\\BBS\\BIN\\NODE.CMD\r\n"
                b"C:\\TOOLS\\SCRDUMP.EXE C:\\SCREEN.TXT\r\n")
    return None


def run_node(drive, env):
    """Runs RUN.CMD with wine's cmd on a fresh 80x25 pseudo-terminal, so
    that there is a console as in a sysop's window, then reads it back with
    SCRDUMP.EXE. Returns the console's non-blank rows, None when the loop
    did not come back."""
    try:
        subprocess.run(["script", "-qec",
                        "stty rows 25 cols 80; exec wine cmd /c RUN.CMD",
                        "/dev/null"], cwd=drive, env=env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120,
                       start_new_session=True)
    except subprocess.TimeoutExpired:
        return None
    screen = read(drive, "SCREEN.TXT")
    if screen is None:
        return None
    rows = screen.decode("utf-8").split("\n")[:-2]
    return [r for r in rows if r.strip()]


def check_loop(drive, screen):
    if screen is None:
        return ["NODE.CMD did not come back within 120 s"]
    errors = check_calls(drive, CALLS, "BBS\\NODE2\\WCTAIL.TXT", "BBS\\NODE2",
                         "BBS\\WC\\DOWC2.BAT")
    # The stop's line is ended, so the loop's message starts a row.
    refused = sum(tail is None for _, tail in CALLS)
    if screen != [REFUSAL, NOBBS] * refused:
        errors.append(f"console {screen}: wanted {refused} time(s) "
                      f"{[REFUSAL, NOBBS]}")
    return errors


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dist", required=True)
    ap.add_argument("--tools", required=True,
                    help="the wine tests' programs: STATUS.EXE, MAILER.EXE, "
                         "WILDCAT.EXE and SCRDUMP.EXE")
    args = ap.parse_args()
    archive = os.path.join(args.dist, ZIP)
    if not shutil.which("wine") or not os.path.exists(archive):
        print("skipped: no wine, or no", archive)
        return 77
    args.tools = os.path.abspath(args.tools)
    with tempfile.TemporaryDirectory() as work:
        prefix = os.path.join(work, "prefix")
        args.env = run_wine.wine_env(prefix)
        try:
            run_wine.make_prefix(prefix, args.env, args.tools)
            if not run_wine.known_status(args):
                return 1
            drive = os.path.join(prefix, "drive_c")
            error = lay_out(drive, archive, args.tools)
            errors = [error] if error else \
                check_loop(drive, run_node(drive, args.env))
        finally:
            run_wine.stop_server(args.env)
    return report(errors)


if __name__ == "__main__":
    sys.exit(main())
