#!/usr/bin/env python3
"""run_wine.py - runs TALMO.EXE under wine, one wine process per case.

--setup makes the wine prefix of a test run (wineboot, then a persistent
wineserver and one silent warm-up run); --group runs one group of cases in
it; --teardown stops its server. Each case gets its own folder. Where a
case can run on POSIX too, the POSIX build runs it in a folder of its own,
with no terminal, and both must give the same status, files, console lines
and standard output: without a console, TALMO.EXE shows its console on
standard error in UTF-8, as the POSIX build does. The console group runs
wine's cmd on a pseudo-terminal, so that there is a console, and reads it
back with SCRDUMP.EXE.

Every group first runs STATUS.EXE, which ends with status 37: a wine that
cannot run 32-bit programs ends them with 0, and would pass the rest.

Exit status: 0 when every case of the group passed, 1 when one failed,
77 (skipped) when wine is not installed.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "shared"))
from differential import cases as differential_cases  # noqa: E402
import harness  # noqa: E402
from harness import (EXAMPLE_LINE, NO_MAILER, console_lines,  # noqa: E402
                     launch_check, lay_out, no_files, outputs)

DROP = "dobbs.bat"
KNOWN_STATUS = 37
RUSSIAN = "ru_RU.UTF-8"


class Case(harness.Case):
    """One TALMO run: the parts of harness.Case, and Windows' own.

    words        the command words; wine builds the command line from them
    files        as harness.Case; by default the example drop file and wc
    read_only    names of files laid out with no write permission
    russian      run TALMO.EXE under a Russian locale (OEM code page 866)
    crlf         Windows' standard output is the POSIX one with CR LF
                 line ends
    """

    def __init__(self, name, words, files=None, *, read_only=(),
                 russian=False, crlf=False, **common):
        super().__init__(name, words, {DROP: EXAMPLE_LINE, "wc": None}
                         if files is None else files, **common)
        self.read_only = read_only
        self.russian = russian
        self.crlf = crlf


class Result(harness.Result):
    """A Windows run's result, with the console group's cell attributes."""

    def __init__(self, *common, attributes=None, **named):
        super().__init__(*common, **named)
        self.attributes = attributes  # the set of cell attributes shown


def wine_env(prefix):
    return dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
                LANG="C.UTF-8", WINEDLLOVERRIDES="winedbg.exe=d")


def prepare(case, folder):
    lay_out(folder, case.files)
    for name in case.read_only:
        os.chmod(os.path.join(folder, *name.split("/")), 0o444)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


OWN = {"OUT.TXT", "ERR.TXT", "wc/FILL"}


def started_as_windows_process(p, timeout=20):
    """Waits until the wine launcher p has become the Windows process: its
    first argument is then TALMO.EXE itself. The program's entry, and its
    break handler, follow within some tens of milliseconds."""
    end = time.monotonic() + timeout
    while p.poll() is None and time.monotonic() < end:
        try:
            with open(f"/proc/{p.pid}/cmdline", "rb") as f:
                if f.read().split(b"\0")[0].upper().endswith(b"TALMO.EXE"):
                    return
        except OSError:
            pass
        time.sleep(0.002)


def run_wine(case, folder, args, delay=None, laid_out=False):
    """Runs TALMO.EXE with the case's words, standard handles on files;
    with delay, SIGINT goes to its process group that many seconds after
    the launcher has become TALMO.EXE."""
    if not laid_out:
        prepare(case, folder)
    out, err = os.path.join(folder, "OUT.TXT"), os.path.join(folder, "ERR.TXT")
    with open(out, "wb") as o, open(err, "wb") as e:
        env = args.env if not case.russian else \
            dict(args.env, LANG=RUSSIAN, LOCPATH=args.locales)
        p = subprocess.Popen(["wine", args.talmo_exe] + case.words, cwd=folder,
                             env=env, stdin=subprocess.DEVNULL, stdout=o,
                             stderr=e, start_new_session=True)
        if delay is not None:
            started_as_windows_process(p)
            time.sleep(delay)
            os.killpg(p.pid, signal.SIGINT)
        try:
            status = p.wait(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            status = p.wait()
    r = Result(status, outputs(folder, case.files, OWN),
               console_lines(read(err)), read(out), folder=folder)
    r.log = read(err)  # standard error as it stands: without a console, a log
    return r


def run_posix(case, folder, args, laid_out=False):
    if not laid_out:
        prepare(case, folder)
    return harness.run_posix(args.talmo, case.posix_words, folder,
                             case.files, OWN)


def run_batch(case, folder, args, lines, tty=False):
    """Runs RUN.BAT (the lines) with wine's cmd in a folder holding the
    Windows programs; on a fresh 80x25 pseudo-terminal when tty is set."""
    prepare(case, folder)
    for tool in ("TALMO.EXE", "SCRDUMP.EXE", "WILDCAT.EXE"):
        shutil.copy(os.path.join(args.tools, tool) if tool != "TALMO.EXE"
                    else args.talmo_exe, os.path.join(folder, tool))
    with open(os.path.join(folder, "RUN.BAT"), "wb") as f:
        f.write(("\r\n".join(["@echo off"] + lines) + "\r\n").encode())
    command = ["wine", "cmd", "/c", "RUN.BAT"]
    if tty:
        command = ["script", "-qec",
                   "stty rows 25 cols 80; exec wine cmd /c RUN.BAT",
                   "/dev/null"]
    subprocess.run(command, cwd=folder, env=args.env,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)
    own = {"TALMO.EXE", "SCRDUMP.EXE", "WILDCAT.EXE", "RUN.BAT", "STATUS.TXT",
           "SCREEN.TXT", "OUT.TXT"}
    try:
        status = int(read(os.path.join(folder, "STATUS.TXT")).strip())
    except ValueError:
        status = None
    rows = read(os.path.join(folder, "SCREEN.TXT")).decode("utf-8").split("\n")
    cursor = attributes = None
    if len(rows) >= 2 and rows[-2].startswith("cursor "):
        last = rows[-2].split()
        cursor = (int(last[1]), int(last[2]))
        attributes = {a for a in range(32) if int(last[4]) >> a & 1}
        rows = rows[:-2]
    return Result(status, outputs(folder, case.files, own),
                  [r for r in rows if r.strip()],
                  read(os.path.join(folder, "OUT.TXT")), cursor, folder,
                  attributes=attributes)


# ---------------------------------------------------------------------------
# The cases


def drop(line, name=DROP):
    return {name: line, "wc": None}


def stop(error, site):
    return [f"Error {error} at pgm-ctr: {site}"]


def only_files(*names):
    def check_names(r):
        if sorted(r.files) != sorted(names):
            return f"files {sorted(r.files)}, wanted {sorted(names)}"
        return None
    return check_names


EXAMPLE = [
    Case("example", ["wc", "fdsw", "3", "2"],
         line2=("wc/DOWC2.BAT", "WILDCAT /B 19200MNP 2 /T"),
         check=only_files("wc/DOWC2.BAT")),
    # Under wine a command line with no words ends in a space.
    Case("empty-command-line", [], status=1, screen=[NO_MAILER],
         check=no_files),
    Case("no-mailer", ["wc", "bogus", "3"], status=1, screen=[NO_MAILER],
         check=no_files),
    # Names are found whatever their case; a new one is made upper-case.
    Case("lower-case-names-kept", ["WC", "FDNC", "3"],
         {"DOBBS.BAT": b"1 7200 x 4\r\n", "wc/dowc.bat": b"old " * 90},
         line2=("wc/dowc.bat", "WILDCAT /B 9600 4 /T"),
         check=only_files("wc/dowc.bat")),
    Case("new-name-upper-case", ["wc", "im", "3", "node7x"],
         drop(b"1 12000 x 7 /None\r\n"),
         line2=("wc/DOWCNODE7X.BAT", "WILDCAT /B 14400 7 /T")),
    # The command line and names are code page 437 whatever the machine's
    # OEM page: page 866, a Russian machine's, has no a with diaeresis
    # (0x84 in 437). On disk both builds name the files in UTF-8.
    Case("code-page-437-names", ["wc", "fdml", "3", "\u00e4"],
         drop(b"1 9600 x 2 y /ARQ\r\n", "dobbs\u00e4.bat"), russian=True,
         line2=("wc/DOWC\u00e4.BAT", "WILDCAT /B 9600MNP 2 /T")),
]
# Help and version, as on POSIX, "/?" as on DOS; only as the whole command
# line.
EXAMPLE += [
    Case(f"option-{name}", words, posix_words=posix_words, crlf=True,
         check=no_files)
    for name, words, posix_words in [
        ("slash-question", ["/?"], ["--help"]),
        ("help", ["--help"], None),
        ("h", ["-h"], None),
        ("version", ["--version"], None),
    ]
]
EXAMPLE.append(Case("option-not-alone", ["/?", "fdsw", "3"], status=64,
                    screen=stop(64, 410), check=no_files))
EXAMPLE += [
    Case(f"mailer-{ident}", ["wc", ident, "4"] + ([node] if node else []),
         drop(line, dropname),
         line2=(f"wc/DOWC{node}.BAT", want))
    for ident, node, dropname, line, want in [
        ("im", "", DROP, b"1 9600 x 2 / y\r\n", "WILDCAT /B 9600 2 /T"),
        ("IM", "", DROP, b"1 9600 x 2 /NONE y\r\n", "WILDCAT /B 9600MNP 2 /T"),
        ("fdnc", "", DROP, b"1 14400 x 2\r\n", "WILDCAT /B 14400 2 /T"),
        ("FdSw", "", DROP, b"1 2400 x 2 y /NONE\r\n", "WILDCAT /B 2400 2 /T"),
        ("FDML", "3", "dobbs3.bat", b"1 4800 x 3 y /ARQ\r\n",
         "WILDCAT /B 4800MNP 3 /T"),
    ]
]


def log_line(error, site, check_files):
    """Without a console the stop is one line of standard error, a log:
    no empty line before it, and its line ended."""
    def check_log(r):
        want = f"Error {error} at pgm-ctr: {site}\r\n".encode()
        if r.log != want:
            return f"standard error {r.log!r}, wanted {want!r}"
        return check_files(r) if check_files else None
    return check_log


# No printer or serial names here: wine opens COM1 on the machine's own
# serial port. The core stops on them before the platform sees a name, as
# the POSIX tests show.
STOPS = [
    Case(name, words, files, status=error, screen=stop(error, site),
         check=log_line(error, site, check_files))
    for name, words, files, error, site, check_files in [
        ("no-drop-file", ["wc", "fdsw", "3"], {"wc": None}, 53, 210, None),
        ("empty-drop-file", ["wc", "fdsw", "3"], drop(b""), 62, 220, None),
        ("eof-mark-first", ["wc", "im", "3"], drop(b"\x1a1 2 3\r\n"), 62, 220,
         None),
        ("missing-folder", ["nope", "fdsw", "3"], drop(EXAMPLE_LINE), 76, 410,
         None),
        # POSIX has no drives; under wine Q: is not one.
        ("missing-drive", ["Q:\\wc", "fdsw", "3"], drop(EXAMPLE_LINE), 68,
         410, None),
        ("wildcard-folder", ["w?", "fdsw", "3"], drop(EXAMPLE_LINE), 64, 410,
         None),
        # A name Windows will not take (its error 123) names no folder.
        ("invalid-name", ["w<c", "fdsw", "3"], drop(EXAMPLE_LINE), 76, 410,
         None),
        # Quotes are part of a word: "" is a folder of that name, and an
        # empty word cannot be typed.
        ("quotes-folder", ['""', "fdsw", "3", "2"], drop(EXAMPLE_LINE), 76,
         410, None),
        ("unsafe-rate", ["wc", "fdsw", "4"], drop(b"1 96|00 x 2 y /ARQ\r\n"),
         5, 300, no_files),
        ("unsafe-fourth", ["wc", "fdsw", "4"],
         drop(b"1 9600 x 2%PATH% y /ARQ\r\n"), 5, 310, no_files),
        ("folder-as-batch", ["wc", "fdsw", "3"],
         {DROP: EXAMPLE_LINE, "wc/DOWC.BAT": None}, 75, 410, no_files),
        ("keyboard", ["KYBD:", "fdsw", "3"], drop(EXAMPLE_LINE), 54, 410,
         no_files),
    ]
]
# The read-only attribute is the platform's: the stop holds for root too,
# and the batch stays as it was.
STOPS.append(Case("read-only-batch", ["wc", "fdsw", "3"],
                  {DROP: EXAMPLE_LINE, "wc/DOWC.BAT": b"old\r\n"}, status=75,
                  screen=stop(75, 410), check=no_files,
                  read_only=["wc/DOWC.BAT"]))
# A character that page 437 lacks is "?", never a look-alike: the best fit
# of a full-width backslash would be a folder separator. POSIX takes the
# UTF-8 bytes of the word as they are.
STOPS.append(Case("no-best-fit", ["wc", "fdsw", "3", "\u014d\uff3c"],
                  posix=False, status=64, screen=stop(64, 410),
                  check=no_files))



def folder_of_length(length):
    """A relative folder name exactly length bytes long, "\\" between parts
    of at most 100 bytes, and the case files that make it."""
    parts, used = [], 0
    while used < length:
        room = length - used - (1 if parts else 0)
        parts.append(chr(ord("a") + len(parts)) * (room if room <= 200 else 100))
        used += len(parts[-1]) + (1 if len(parts) > 1 else 0)
    return "\\".join(parts), {DROP: EXAMPLE_LINE, "/".join(parts): None}


# A name of 255 bytes is the longest there is; a longer one is refused
# whole, never cut to one that names another file or folder.
for length, error in [(255, 0), (256, 64), (260, 64), (300, 64)]:
    folder, files = folder_of_length(length - len("\\DOWC2.BAT"))
    STOPS.append(Case(
        f"name-of-{length}", [folder, "fdsw", "3", "2"], files, status=error,
        screen=stop(error, 410) if error else [],
        line2=None if error else (folder.replace("\\", "/") + "/DOWC2.BAT",
                                  "WILDCAT /B 19200MNP 2 /T"),
        check=no_files if error else None))

def differential(name, words, files):
    return Case(name, words, files, status=None, screen=None)


# The same drop files and words on both builds: status, files, console and
# standard output must agree byte for byte.
DIFFERENTIAL = [differential(n, w, f) for n, w, f in
                differential_cases("wc", DROP) + [
    ("rates-mode-3", ["wc", "fdnc", "3"], drop(b"1 12000 x 4\r\n")),
    ("rate-above-19200", ["wc", "fdnc", "3"], drop(b"1 &H7FFF x 4\r\n")),
    ("rate-mode-other", ["wc", "fdnc", "03"], drop(b"1 28800 x 4\r\n")),
    ("long-line", ["wc", "im", "3", "9"],
     drop(b"1 14400 x 9 /None " + b"w" * 2900 + b"\r\n")),
    ("line-too-long", ["wc", "fdsw", "3"],
     drop(b"1 " + b"9" * 32760 + b" x\r\n")),
    ("null-device", ["NULL:", "fdsw", "3", "2"], drop(EXAMPLE_LINE)),
    ("scrn-device", ["scrn:", "fdsw", "3"],
     drop(b"1 16800 x " + b"N" * 100 + b" y /ARQ\r\n")),
    ("cons-device", ["CONS:", "fdsw", "3", "2"], drop(EXAMPLE_LINE)),
]]


# A drive letter that exists: wine's Z: is the Unix root.
DRIVES = [
    Case("drive-letter", None, posix_words=["wc", "fdsw", "3", "2"],
         line2=("wc/DOWC2.BAT", "WILDCAT /B 19200MNP 2 /T")),
]


# The written batch, run by wine's cmd: WILDCAT starts once with exactly
# the intended tail; the banner shows nothing and runs nothing. Chained
# to, it ends the caller's batch; called, it returns to it.
LAUNCH = [
    (Case(f"{how}-launch-batch", ["wc", "fdsw", "3", "2"], posix=False,
          status=None, screen=None, check=launch_check(how == "call")),
     ["TALMO.EXE wc fdsw 3 2", prefix + "wc\\DOWC2.BAT",
      "echo back > BACK.TXT"])
    for how, prefix in [("chain", ""), ("call", "call ")]
]


def cursor_at(row, col):
    def check_cursor(r):
        return None if r.cursor == (row, col) else \
            f"cursor {r.cursor}, wanted {(row, col)}"
    return check_cursor


def fill_lines(n):
    return b"".join(b"fill %d\r\n" % i for i in range(1, n + 1))


def console_case(name, words, files, before, screen, cursor, status=1,
                 redirect=False, check_more=None):
    def check_console(r):
        e = cursor_at(*cursor)(r)
        if not e and r.attributes != {7}:
            e = f"cell attributes {r.attributes}, wanted only 7"
        if not e and redirect and r.stdout:
            e = f"standard output {r.stdout!r}"
        return e or (check_more(r) if check_more else None)
    lines = before + ["TALMO.EXE " + " ".join(words) +
                      (" > OUT.TXT" if redirect else ""),
                      "echo %errorlevel% > STATUS.TXT",
                      "SCRDUMP.EXE SCREEN.TXT"]
    return (Case(name, words, files, posix=False, status=status,
                 screen=screen, check=check_console), lines)


STOP_53 = "Error 53 at pgm-ctr: 210"
# Wine's console starts blank with the cursor at (1, 1).
CONSOLE = [
    console_case("message", ["wc", "bogus"], None, [], [NO_MAILER], (2, 1)),
    # A stop leaves its line ended, so the shell's text starts a line.
    console_case("stop", ["wc", "fdsw", "3"], {"wc": None}, [], [STOP_53],
                 (3, 1), status=53),
    # Redirection does not capture the console.
    console_case("redirected", ["wc", "xx"], None, [], [NO_MAILER], (2, 1),
                 redirect=True),
    # On the last row the line end scrolls the window.
    console_case("bottom-row", ["wc", "xx"],
                 dict(drop(EXAMPLE_LINE), **{"FILL.TXT": fill_lines(30)}),
                 ["type FILL.TXT"],
                 [f"fill {i}" for i in range(8, 31)] + [NO_MAILER], (25, 1)),
    # A text that does not fit the rest of the row starts on the next one.
    console_case("column-60", ["wc", "xx"],
                 dict(drop(EXAMPLE_LINE), **{"FILL.TXT": b"x" * 59}),
                 ["type FILL.TXT"], ["x" * 59, NO_MAILER], (3, 1)),
    # Code-page-437 bytes are their glyphs, whatever the machine's page.
    console_case("glyphs", ["SCRN:", "fdsw", "4"],
                 drop(b"1 9600 x \x84\x81\x94\xdb\xb0 y /ARQ\r\n"), [],
                 None, (7, 1), status=0,
                 check_more=lambda r: None if
                 "WILDCAT /B 9600MNP äüö█░ /T" in r.screen else
                 f"console {r.screen}"),
]


def break_check(r):
    return None if not r.files and not r.screen else \
        f"files {sorted(r.files)}, console {r.screen} after Ctrl+C"


# Ctrl+C during the beep: no line is written and the status is 130.
BREAK = [Case("ctrl-c-in-beep", ["wc", "xx"], posix=False, status=130,
              screen=None, check=break_check)]


def empty_batch(name):
    def check_empty(r):
        data = r.files.get(name, b"(none)")
        return None if data == b"" else \
            f"launch batch {data!r}, wanted empty"
    return check_empty


# A full disk: a small tmpfs, filled but for a few KiB, as the launch
# batch's folder. The run stops with 61 and leaves the batch empty.
LONG_WORD = b"W" * 20000
DISK = [
    Case("disk-full-new-batch", ["wc", "fdsw", "4"],
         drop(b"1 9600 x " + LONG_WORD + b" y /ARQ\r\n"), status=61,
         screen=stop(61, 422), check=empty_batch("wc/DOWC.BAT")),
    Case("disk-full-old-batch", ["wc", "fdsw", "4"],
         {DROP: b"1 9600 x " + LONG_WORD + b" y /ARQ\r\n",
          "wc/DOWC.BAT": b"old " * 1000}, status=61,
         screen=stop(61, 422), check=empty_batch("wc/DOWC.BAT")),
]
DISK_FREE = 8192


def on_small_disk(case, folder, args, run):
    """Runs a case with its wc folder on a 64 KiB tmpfs that a file FILL
    fills but for DISK_FREE bytes."""
    lay_out(folder, dict({k: v for k, v in case.files.items()
                          if not k.startswith("wc/")}, wc=None))
    wc = os.path.join(folder, "wc")
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", wc],
                   check=True)
    try:
        for name, data in case.files.items():
            if name.startswith("wc/"):
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(data)
        fill = os.path.join(wc, "FILL")
        fd = os.open(fill, os.O_WRONLY | os.O_CREAT)
        try:
            while os.write(fd, b"\0" * 4096) > 0:
                pass
        except OSError:
            pass
        os.close(fd)
        os.truncate(fill, os.path.getsize(fill) - DISK_FREE)
        return run(case, folder, args, laid_out=True)
    finally:
        subprocess.run(["umount", wc], check=False)


def can_mount():
    if os.geteuid() != 0:
        return False
    with tempfile.TemporaryDirectory() as d:
        ok = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k",
                             "tmpfs", d], stderr=subprocess.DEVNULL).returncode
        if ok == 0:
            subprocess.run(["umount", d])
        return ok == 0


# ---------------------------------------------------------------------------
# Two nodes that share one launch batch: two node words alike, or IM and
# FDNC nodes given none. A run that finds the batch open for writing, by
# HOLD.EXE here, stops with 70 and leaves it as it was, even when the
# holder shares it with everyone; pairs of runs started at once never
# leave a torn batch reported as written.
SHARED_DROP_A = b"1 2400 x 2 y /NONE\r\n"
SHARED_DROP_B = b"1 16800 x 1234567890 y /ARQ\r\n"
SHARED_BATCH = {"a": "WILDCAT /B 2400MNP 2 /T",
                "b": "WILDCAT /B 19200MNP 1234567890 /T"}
SHARED_PAIRS = 30
OLD_BATCH = b"@ECHO OFF\r\nWILDCAT /B 2400 1 /T\r\n"


def old_batch_kept(r):
    if r.files:
        return f"files written: {sorted(r.files)}"
    return log_line(70, 410, None)(r)


def held_runner(case, folder, args):
    """Runs the case while HOLD.EXE holds wc\\DOWC2.BAT open for writing."""
    prepare(case, folder)
    hold = subprocess.Popen(["wine", os.path.join(args.tools, "HOLD.EXE"),
                             "wc\\DOWC2.BAT"], cwd=folder, env=args.env,
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        held = hold.stdout.readline()
        r = run_wine(case, folder, args, laid_out=True)
    finally:
        hold.stdin.close()
        hold.wait(timeout=60)
    if held != b"held\r\n":
        r.status = f"HOLD.EXE did not hold the batch: {held!r}"
    return r


def pairs_runner(case, folder, args):
    """SHARED_PAIRS pairs of runs, the nodes a and b of one launch batch,
    each pair started at once. The result's status is 0 when every pair
    was right, else the first wrong pair, as text."""
    wrong, met = None, 0
    for i in range(SHARED_PAIRS):
        lay_out(folder, {"a/DOBBS.BAT": SHARED_DROP_A,
                         "b/DOBBS.BAT": SHARED_DROP_B,
                         "wc/DOWC2.BAT": OLD_BATCH})
        runs = [subprocess.Popen(["wine", args.talmo_exe, "..\\wc", "fdnc",
                                  "3", "2"], cwd=os.path.join(folder, n),
                                 env=args.env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL,
                                 start_new_session=True) for n in "ab"]
        status = {n: p.wait(timeout=60) for n, p in zip("ab", runs)}
        batch = read(os.path.join(folder, "wc", "DOWC2.BAT"))
        met += 70 in status.values()
        written = [n for n in "ab" if status[n] == 0]
        whole = [n for n in written if not harness.line2_errors(
            {"b": batch}, "b", SHARED_BATCH[n])]
        if sorted(status.values()) not in ([0, 0], [0, 70]) or not whole:
            wrong = wrong or f"pair {i}: statuses {status}, batch {batch!r}"
    print(f"pairs on one launch batch: {SHARED_PAIRS}, "
          f"one run stopped with 70: {met}", flush=True)
    return Result(wrong or 0, {}, [], folder=folder)


SHARED = [
    (Case("held-batch", ["wc", "fdnc", "3", "2"],
          {DROP: SHARED_DROP_A, "wc/DOWC2.BAT": OLD_BATCH}, posix=False,
          status=70, screen=None, check=old_batch_kept), held_runner),
    (Case("pairs-at-once", [], {}, posix=False, screen=None), pairs_runner),
]

# Groups and the runs


def plain(cases):
    return [(c, run_wine) for c in cases]


def drive_case(case, folder, args):
    case.words = ["Z:" + os.path.join(folder, "wc").replace("/", "\\"),
                  "fdsw", "3", "2"]
    return run_wine(case, folder, args)


def batch_runner(lines, tty):
    return lambda c, folder, args: run_batch(c, folder, args, lines, tty)


# The beep waits at least 0.44 s from the program's entry: a SIGINT 0.2 s
# after the process has become TALMO.EXE falls inside it, after the break
# handler is installed.
def break_runner(c, folder, args):
    return run_wine(c, folder, args, delay=0.2)


def disk_runner(c, folder, args):
    return on_small_disk(c, folder, args, run_wine)


GROUPS = {
    "example": plain(EXAMPLE),
    "stops": plain(STOPS),
    "differential": plain(DIFFERENTIAL) + [(c, drive_case) for c in DRIVES],
    "console": [(c, batch_runner(lines, True)) for c, lines in CONSOLE],
    "launch": [(c, batch_runner(lines, False)) for c, lines in LAUNCH],
    "break": [(c, break_runner) for c in BREAK],
    "disk": [(c, disk_runner) for c in DISK],
    "shared": SHARED,
}


def run_case(case, runner, args):
    folder = os.path.join(args.work, args.group, case.name)
    win = runner(case, os.path.join(folder, "win"), args)
    errors = harness.case_errors(case, win)
    if case.posix:
        posix_folder = os.path.join(folder, "posix")
        if runner is disk_runner:
            posix = on_small_disk(case, posix_folder, args, run_posix)
        else:
            posix = run_posix(case, posix_folder, args)
        if case.crlf:
            posix.stdout = posix.stdout.replace(b"\n", b"\r\n")
        errors += harness.compare(win, posix, "Windows")
    return case, errors


def known_status(args):
    """STATUS.EXE must end with its own status, or wine runs nothing."""
    p = subprocess.run(["wine", os.path.join(args.tools, "STATUS.EXE")],
                       env=args.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=60)
    if p.returncode != KNOWN_STATUS:
        print(f"wine ran STATUS.EXE with status {p.returncode}, wanted "
              f"{KNOWN_STATUS}: wine cannot run 32-bit programs "
              "(is wine32 installed?)")
        return False
    return True


def make_prefix(prefix, env, tools):
    """A fresh prefix, its one wineboot waited for, then a persistent
    server: otherwise a new server starts every few seconds. Also used by
    the release loop test (tests/release/win_shipped.py)."""
    shutil.rmtree(prefix, ignore_errors=True)
    os.makedirs(prefix)
    quiet = dict(env=env, stdin=subprocess.DEVNULL,
                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineboot", "-i"], timeout=300, **quiet)
    subprocess.run(["wineserver", "-w"], timeout=300, **quiet)
    subprocess.run(["wineserver", "-p"], timeout=60, start_new_session=True,
                   **quiet)
    # The first run starts wine's services, which keep its handles open.
    subprocess.run(["wine", os.path.join(tools, "STATUS.EXE")],
                   timeout=120, **quiet)


def setup(args):
    make_prefix(args.prefix, args.env, args.tools)
    # Wine takes its OEM code page from the locale: one whose page is not
    # 437, made here so that the machine needs only the locale sources.
    os.makedirs(args.locales, exist_ok=True)
    made = subprocess.run(["localedef", "-i", "ru_RU", "-f", "UTF-8",
                           os.path.join(args.locales, RUSSIAN)])
    if made.returncode != 0:
        print(f"localedef could not make {RUSSIAN}: is locales installed?")
        return 1
    return 0 if known_status(args) else 1


def stop_server(env):
    """Stops the persistent server that make_prefix started. Also used by
    the release loop test."""
    subprocess.run(["wineserver", "-k"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=60)


def teardown(args):
    stop_server(args.env)
    shutil.rmtree(args.prefix, ignore_errors=True)
    shutil.rmtree(args.locales, ignore_errors=True)
    return 0


def main():
    ap = argparse.ArgumentParser()
    step = ap.add_mutually_exclusive_group(required=True)
    step.add_argument("--setup", action="store_true")
    step.add_argument("--teardown", action="store_true")
    step.add_argument("--group", choices=sorted(GROUPS))
    ap.add_argument("--talmo-exe", required=True)
    ap.add_argument("--tools", required=True)
    ap.add_argument("--talmo", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--jobs", type=int,
                    default=int(os.environ.get("TALMO_WINE_JOBS", "2")))
    args = ap.parse_args()
    if not shutil.which("wine"):
        print("wine is not installed: skipped")
        return 77
    args.work = os.path.abspath(args.work)
    args.prefix = os.path.join(args.work, "prefix")
    args.locales = os.path.join(args.work, "locales")
    args.env = wine_env(args.prefix)
    args.talmo = os.path.abspath(args.talmo)
    args.talmo_exe = os.path.abspath(args.talmo_exe)
    if args.setup:
        return setup(args)
    if args.teardown:
        return teardown(args)
    if not known_status(args):
        return 1
    cases = GROUPS[args.group]
    if args.group == "disk" and not can_mount():
        print("a tmpfs cannot be mounted here (not root): skipped")
        return 77
    return harness.run_group(cases, lambda c: run_case(c[0], c[1], args),
                             args.jobs)


if __name__ == "__main__":
    sys.exit(main())
