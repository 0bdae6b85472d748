#!/usr/bin/env python3
"""dos_shipped.py - runs the DOS archive as a sysop does, in DOSBox.

  loop  talmo-<version>-dos.zip unpacked into C:\\TALMO (on the PATH), and
        its NODE.BAT run with only the MAILER line pointed at the stand-in
        MAILER.COM, which hands over one drop file from a list per call and
        leaves STOP.NOW after the last. The stand-in WILDCAT.COM records
        each start; the calls are checked one by one, and the loop must
        go on after the call that TALMO refuses. A second node, an IM one,
        is the same NODE.BAT with its TALMO line edited for that mailer.
  help  TALMO /? > HELP0.TXT and its neighbours from the archive: the help
        text is the POSIX build's, with CR LF, and only a lone /? asks.

Exit status: 0 passed, 1 failed, 77 skipped (no DOSBox, or no archive).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

ZIP = "talmo-1.1-dos.zip"
BANNER = "REM  " + "=" * 37 + " "


def dosbox(folder, commands):
    """Runs the DOS commands in a headless DOSBox with folder as C:."""
    conf = os.path.join(folder, "..", "dosbox.conf")
    with open(conf, "w") as f:
        f.write("[sdl]\noutput=surface\n[dosbox]\nmemsize=4\n[cpu]\n"
                "cycles=max\n[mixer]\nnosound=true\n[autoexec]\n@echo off\n"
                f'mount c "{folder}"\nc:\nset PATH=Z:\\;C:\\TALMO;C:\\TOOLS\n'
                + "\n".join(commands) + "\nexit\n")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    subprocess.run(["timeout", "120", "dosbox", "-conf", conf, "-noconsole",
                    "-exit"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def read(folder, name):
    path = os.path.join(folder, *name.split("\\"))
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def unpack(archive, drive):
    with zipfile.ZipFile(archive) as z:
        z.extractall(os.path.join(drive, "TALMO"))


def batch_line2(data):
    lines = data.split(b"\r\n") if data else []
    if len(lines) != 7 or lines[0] != b"@ECHO OFF" or \
            lines[2].decode("cp437") != BANNER:
        return None
    return lines[1].decode("cp437")


# A node loop: how NODE.BAT is edited, the drop files the callers leave in
# turn, and per call the arguments WILDCAT.COM must receive (None: TALMO
# refuses the line, and the loop goes on without starting the BBS).
LOOPS = [
    ("as shipped", [], [
        (b"1 16800 x 2 y /ARQ\r\n", " /B 19200MNP 2 /T"),   # FDSW, corrected
        (b"1 16800 x 2| y /ARQ\r\n", None),                  # refused word
        (b"1 28800 x 2 y /NONE\r\n", " /B 38400 2 /T"),      # FDSW, none
    ]),
    ("an IM node", [("TALMO C:\\WC FDSW 3 2", "TALMO C:\\WC IM 3 2")], [
        (b"1 7200 x 2 /\r\n", " /B 9600 2 /T"),              # IM, none
        (b"1 12000 x 2 /None\r\n", " /B 14400 2 /T"),        # IM, none
        (b"1 14400 x 2 /V42\r\n", " /B 14400MNP 2 /T"),      # IM, corrected
    ]),
]


def check_calls(drive, calls, tails, node, batch):
    """What a node loop through the calls left on the drive: the BBS
    started in order with each call's arguments, as WILDCAT recorded them
    in the file tails, and not for a refused call, so that a start after
    one shows the loop went on; every call taken; the loop at its end, its
    STOP.NOW gone from the node folder; the last call's launch batch.
    Returns the errors."""
    errors = []
    recorded = (read(drive, tails) or b"").decode("cp437").split("\r\n")[:-1]
    wanted = [tail for _, tail in calls if tail is not None]
    for n, tail in enumerate(wanted):
        got = recorded[n] if n < len(recorded) else None
        if got != tail:
            errors.append(f"BBS start {n + 1}: WILDCAT{got!r}, "
                          f"wanted {tail!r}")
    if len(recorded) != len(wanted):
        errors.append(f"{len(recorded)} BBS starts, wanted {len(wanted)}")
    left = os.listdir(os.path.join(drive, "CALLS"))
    if left:
        errors.append(f"calls not taken: {sorted(left)}")
    if read(drive, node + "\\STOP.NOW") is not None:
        errors.append("the loop did not reach its end (STOP.NOW is there)")
    last = batch_line2(read(drive, batch))
    if last != "WILDCAT" + wanted[-1]:
        errors.append(f"{batch} line 2 {last!r}")
    return errors


def check_loop(archive, tools, work):
    errors = []
    for name, edits, calls in LOOPS:
        drive = os.path.join(work, name.replace(" ", "-"), "c")
        os.makedirs(drive)
        unpack(archive, drive)
        for tool, path in tools.items():
            os.makedirs(os.path.join(drive, "TOOLS"), exist_ok=True)
            shutil.copy(path, os.path.join(drive, "TOOLS", tool))
        for folder in ["WC", "NODE2", "CALLS"]:
            os.makedirs(os.path.join(drive, folder), exist_ok=True)
        for n, (line, _) in enumerate(calls, 1):
            with open(os.path.join(drive, "CALLS", f"CALL{n}.TXT"), "wb") as f:
                f.write(line)
        node = os.path.join(drive, "TALMO", "NODE.BAT")
        with open(node, "rb") as f:
            lines = f.read().decode("cp437").split("\r\n")
        for old, new in [("MAILER", "C:\\TOOLS\\MAILER.COM")] + edits:
            if lines.count(old) != 1:
                return [f"NODE.BAT has not one line {old!r}"]
            lines[lines.index(old)] = new
        with open(node, "wb") as f:
            f.write("\r\n".join(lines).encode("cp437"))
        dosbox(drive, ["cls", "call C:\\TALMO\\NODE.BAT",
                       "C:\\TOOLS\\SCRDUMP.COM C:\\SCREEN.TXT",
                       "echo done > C:\\DONE.TXT"])

        def fail(what):
            errors.append(f"{name}: {what}")

        if read(drive, "DONE.TXT") is None:
            fail("DOSBox did not come back from NODE.BAT")
            continue
        for e in check_calls(drive, calls, "WCTAIL.TXT", "NODE2",
                             "WC\\DOWC2.BAT"):
            fail(e)
        screen = (read(drive, "SCREEN.TXT") or b"").decode("cp437")
        rows = [r.strip() for r in screen.split("\r\n")[:-2] if r.strip()]
        refused = sum(tail is None for _, tail in calls)
        stops = [r for r in rows if r.startswith("Error 5 at pgm-ctr: ")]
        nobbs = rows.count("No BBS started for this call.")
        if len(stops) != refused or nobbs != refused:
            fail(f"screen {rows}: wanted {refused} stop(s) with error 5 "
                 "and the loop's message after each")
    return errors


# The help word on DOS: the whole command line, or not at all. Each row is
# the command tail and its status: "0" with the help text on standard
# output; otherwise nothing there, "1" for no valid mailer, "2+" for a stop
# (the folder "/?" and no drop file).
HELP_ROWS = [("/?", "0"), ("   /?", "0"), ("/? FDSW 3", "2+"),
             ("--help", "1"), ("--version", "1"), ("-h", "1")]


def check_help(archive, talmo, work):
    drive = os.path.join(work, "help", "c")
    os.makedirs(drive)
    unpack(archive, drive)
    # ERRORLEVEL is read with GOTO, in a batch file: a redirection on an IF
    # line creates its file whatever the condition.
    lines = ["@echo off"]
    for n, (tail, _) in enumerate(HELP_ROWS):
        lines += [f"TALMO {tail} > C:\\HELP{n}.TXT",
                  f"if errorlevel 2 goto s{n}b", f"if errorlevel 1 goto s{n}a",
                  f"echo 0 > C:\\ST{n}.TXT", f"goto e{n}",
                  f":s{n}a", f"echo 1 > C:\\ST{n}.TXT", f"goto e{n}",
                  f":s{n}b", f"echo 2+ > C:\\ST{n}.TXT", f":e{n}"]
    with open(os.path.join(drive, "HELP.BAT"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode())
    dosbox(drive, ["cls", "call C:\\HELP.BAT", "echo done > C:\\DONE.TXT"])
    if read(drive, "DONE.TXT") is None:
        return ["DOSBox did not finish the help runs"]
    usage = subprocess.run([talmo, "--help"], capture_output=True,
                           check=True).stdout.replace(b"\n", b"\r\n")
    errors = []
    for n, (tail, status) in enumerate(HELP_ROWS):
        out, got = read(drive, f"HELP{n}.TXT"), read(drive, f"ST{n}.TXT")
        got = got.decode().strip() if got else None
        want = usage if status == "0" else b""
        if (out, got) != (want, status):
            errors.append(f"TALMO {tail}: status {got}, stdout {out!r}")
    return errors


def report(errors):
    """Prints the errors and returns the exit status."""
    for e in errors:
        print("FAIL", e)
    print("passed" if not errors else f"{len(errors)} failed")
    return 1 if errors else 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("check", choices=["loop", "help"])
    ap.add_argument("--dist", required=True)
    ap.add_argument("--talmo", help="the POSIX build (help)")
    ap.add_argument("--wildcat", help="WILDCAT.COM of the DOS tests (loop)")
    ap.add_argument("--mailer", help="MAILER.COM (loop)")
    ap.add_argument("--scrdump", help="SCRDUMP.COM of the DOS tests (loop)")
    args = ap.parse_args()
    archive = os.path.join(args.dist, ZIP)
    if not shutil.which("dosbox") or not os.path.exists(archive):
        print("skipped: no dosbox, or no", archive)
        return 77
    with tempfile.TemporaryDirectory() as work:
        if args.check == "loop":
            errors = check_loop(archive, {"WILDCAT.COM": args.wildcat,
                                          "MAILER.COM": args.mailer,
                                          "SCRDUMP.COM": args.scrdump}, work)
        else:
            errors = check_help(archive, args.talmo, work)
    return report(errors)


if __name__ == "__main__":
    sys.exit(main())
