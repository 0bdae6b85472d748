#!/usr/bin/env python3
"""dos_shipped.py - runs the DOS archive as a sysop does, in DOSBox or
DOSBox-X, through the DOS tests' drivers (tests/dos/run_dos.py).

  loop  The archive unpacked into C:\\TALMO, on the PATH with C:\\TOOLS,
        which holds the stand-in mailer MAILER.COM: each start hands over
        one drop file from C:\\CALLS (an empty one: no caller) and leaves
        STOP.NOW after the last. So NODE.BAT runs as shipped, as NODE 2.
        The stand-in BBS WILDCAT.COM is in the BBS folder C:\\WC only, and
        records each start. Each node below checks every BBS start, the
        screen row by row, and every file left on C:, so that a stray file
        (a name beginning with a dot too) or an unexpected message fails.
  help  TALMO /? > HELP0.TXT and its neighbours from the archive: the help
        text is the POSIX build's, with CR LF, and only a lone /? asks.

Exit status: 0 passed, 1 failed, 77 skipped (no emulator, or no archive).
"""

import argparse
import os
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "dos"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "shared"))
import run_dos  # noqa: E402
from harness import NO_MAILER, report  # noqa: E402
import node_loop  # noqa: E402

# What a DOS shell says when a loop is wrong; never on a sysop's screen.
SHELL_ERRORS = ["Illegal command", "File open error", "Bad command",
                "Can't recognize", "File not found", "syntax"]


def settings(word):
    """NODE.BAT's settings for the test's C:, with this mailer word."""
    drop = {"MAILOPT": "DOBBS2.BAT"} if word == "FDML" else {}
    return dict(drop, MAILER="C:\\TOOLS\\MAILER.COM", BBSPGM="WILDCAT.COM",
                MAILWORD=word)


def mistakes(emu):
    """Each mistake (node_loop.nodes): the settings changed, the BBS folder
    and the screen rows wanted from the top, "" for a blank one."""
    def said(sentence):
        return [f"NODE: {sentence}"]
    # A new launch batch on DOSBox's own drive Z:, which is read-only:
    # DOSBox 0.74 finds no such file (53), DOSBox-X no access (75).
    z = {run_dos.DOSBox.name: (53, "the launch batch could not be found or "
                                   "made"),
         run_dos.DOSBoxX.name: (75, "cannot read the drop file or write "
                                    "the batch")}[emu.name]
    return {
        None: ({}, "program", [
            "", "Error 5 at pgm-ctr: 310",
            "TALMO: the drop file holds a word TALMO refuses (5)"], {}),
        "no-node-folder": ({"NODEDIR": "\\NODE9"}, "program",
                           said("there is no node folder C:\\NODE9"), {}),
        "no-bbs-folder": ({}, None, said("there is no BBS folder C:\\WC"), {}),
        "no-bbs-program": ({}, "folder", said(
            "there is no BBS program WILDCAT.COM in C:\\WC"), {}),
        "no-mailer": ({"MAILER": "C:\\TOOLS\\MALIER.COM"}, "program", said(
            "there is no mailer program C:\\TOOLS\\MALIER.COM"), {}),
        # A mailer that starts and ends at once, leaving nothing.
        "mailer-ends-at-once": (
            {"MAILER": "Z:\\COMMAND.COM", "MAILOPT": "/C REM"}, "program", [
                "NODE: the mailer ended 10 times in a row with no caller: "
                "check",
                "NODE.BAT's MAILER and MAILOPT, and add its event exits to "
                "NODE.BAT"], {}),
        # "No valid mailer specified" ends its own line: no blank row after
        # it.
        "mistyped-mailer": ({}, "program", [
            NO_MAILER,
            "TALMO: the mailer word is not IM, FDNC, FDSW or FDML (1)"], {}),
        "launch-batch-53": (
            {"BBSDRV": "Z:", "BBSDIR": "\\", "BBSPGM": "COMMAND.COM"}, None,
            ["", f"Error {z[0]} at pgm-ctr: 410", f"TALMO: {z[1]} ({z[0]})"],
            {}),
    }


def archive_files(archive):
    """The archive's files as a case's files, under TALMO/."""
    with zipfile.ZipFile(archive) as z:
        return {"TALMO/" + i.filename.rstrip("/"):
                None if i.filename.endswith("/") else z.read(i)
                for i in z.infolist()}


def screen_rows(folder):
    """The rows of SCREEN.TXT from the top, trailing blanks and blank rows
    after the last text cut off."""
    try:
        with open(os.path.join(folder, "SCREEN.TXT"), "rb") as f:
            rows = f.read().decode("cp437").split("\r\n")[:-2]
    except OSError:
        return ["(no screen dump)"]
    rows = [r.rstrip() for r in rows]
    while rows and not rows[-1]:
        rows.pop()
    return rows


def check_node(emu, node, archive, tools, work):
    files = archive_files(archive)
    files.update({"CALLS": None, "NODE2": None, "TOOLS": None})
    tools = {"SCRDUMP.COM": tools["SCRDUMP.COM"],
             "TOOLS/MAILER.COM": tools["MAILER.COM"]} | (
        {"WC/WILDCAT.COM": tools["WILDCAT.COM"]}
        if node.bbs == "program" else {})
    if node.bbs:
        files["WC"] = None
    loop = node_loop.set_settings(files["TALMO/NODE.BAT"].decode("cp437"),
                                  node.settings, lambda name: f"SET {name}=")
    if loop is None:
        return [f"NODE.BAT has not one line of each of {node.settings}"]
    files["TALMO/NODE.BAT"] = loop.encode("cp437")
    for n, (line, _) in enumerate(node.calls, 1):
        files[f"CALLS/CALL{n}.TXT"] = line
    r = run_dos.run_batch(emu, os.path.join(work, node.name), files, [
        "@echo off", "cls", "SET PATH=Z:\\;C:\\TALMO;C:\\TOOLS", "CALL NODE 2",
        "echo done > C:\\DONE.TXT"], tools)
    errors = [r.failure] if r.failure else []
    if "DONE.TXT" not in r.files:
        return errors + ["the emulator did not come back from NODE.BAT"]
    rows = screen_rows(r.folder)
    errors += node_loop.shown(rows, SHELL_ERRORS, "screen")
    if rows != node.screen:
        errors.append(f"screen {rows}, wanted {node.screen}")

    errors += node_loop.start_errors(node, r.files.pop("WCTAIL.TXT", None),
                                     r.files, "WC/DOWC2.BAT", width=43)
    # What may be on the drive at the end: what was brought, less the calls
    # taken, and what the runs make; the harness's own files aside.
    want = node_loop.kept(node, files)
    want |= {n.upper() for n in tools} | {"DONE.TXT"}
    if node_loop.starts(node):
        want |= {"WC/DOWC2.BAT", "WCTAIL.TXT"}
    have = {n.upper() for n in node_loop.files_below(r.folder)}
    return errors + node_loop.drive_errors(have - run_dos.DOS_OWN, want)


def check_loop(emu, archive, tools, work):
    nodes = node_loop.nodes(mistakes(emu), settings)
    return node_loop.check_nodes(
        nodes, lambda node: check_node(emu, node, archive, tools, work))


# The help word on DOS: the whole command line, or not at all. Each row is
# the command tail and its status: 0 with the help text on standard output;
# otherwise nothing there, 1 for no valid mailer, 53 for a stop (the folder
# "/?" and no drop file).
HELP_ROWS = [("/?", 0), ("   /?", 0), ("/? FDSW 3", 53),
             ("--help", 1), ("--version", 1), ("-h", 1)]


def check_help(emu, archive, talmo, work):
    lines = ["@echo off"]
    for n, (tail, _) in enumerate(HELP_ROWS):
        lines += [f"TALMO {tail} > C:\\HELP{n}.TXT", run_dos.RECORD_STATUS,
                  f"REN C:\\STATUS.TXT ST{n}.TXT"]
    lines += ["echo done > C:\\DONE.TXT"]
    r = run_dos.run_batch(emu, os.path.join(work, "help"),
                          archive_files(archive),
                          ["SET PATH=Z:\\;C:\\TALMO"] + lines, {})
    if "DONE.TXT" not in r.files:
        return [r.failure or "the emulator did not finish the help runs"]
    usage = subprocess.run([talmo, "--help"], capture_output=True,
                           check=True).stdout.replace(b"\n", b"\r\n")
    errors = []
    for n, (tail, status) in enumerate(HELP_ROWS):
        out = r.files.get(f"HELP{n}.TXT")
        got = r.files.get(f"ST{n}.TXT", b"").strip()
        want = usage if status == 0 else b""
        if (out, got) != (want, str(status).encode()):
            errors.append(f"TALMO {tail}: status {got}, stdout {out!r}")
    return errors


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("check", choices=["loop", "help"])
    ap.add_argument("--archive", required=True)
    ap.add_argument("--emulator", default=run_dos.DOSBox.name,
                    choices=[run_dos.DOSBox.name, run_dos.DOSBoxX.name])
    ap.add_argument("--dosbox-x-prefix", default="dosbox-x")
    ap.add_argument("--talmo", help="the POSIX build (help)")
    ap.add_argument("--wildcat", help="WILDCAT.COM of the DOS tests (loop)")
    ap.add_argument("--mailer", help="MAILER.COM (loop)")
    ap.add_argument("--scrdump", help="SCRDUMP.COM of the DOS tests")
    args = ap.parse_args()
    emu = run_dos.emulator(args.emulator, args.dosbox_x_prefix)
    missing = emu.missing() or (None if os.path.exists(args.archive) else
                                f"{args.archive} is not built")
    if missing:
        print(f"skipped: {missing}")
        return 77
    with tempfile.TemporaryDirectory() as work:
        if args.check == "loop":
            errors = check_loop(emu, args.archive, {
                "WILDCAT.COM": args.wildcat, "MAILER.COM": args.mailer,
                "SCRDUMP.COM": args.scrdump}, work)
        else:
            errors = check_help(emu, args.archive, args.talmo, work)
    return report(errors)


if __name__ == "__main__":
    sys.exit(main())
