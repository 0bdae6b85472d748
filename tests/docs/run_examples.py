#!/usr/bin/env python3
"""run_examples.py - runs every command that a manual shows, exactly as
written, where a sysop would type it, and checks what it does.

The commands are read from the manuals themselves: the code blocks of the
README and of the contributors' guide (CONTRIBUTING.md), the man page's
bold commands and the indented command lines of TALMO.DOC and TALMO.TXT
(see commands()). Each is in the table EXAMPLES below with the places it
runs and what it must do.

  listed       every command in a manual is in the table, and every command
               of the table is in a manual
  posix        the POSIX commands, in a folder holding examples/dobbs.bat,
               on a pseudo-terminal, with talmo on the PATH
  root         the commands that name /bbs, in a scratch root of their own
               (tests/shared/scratch_root.py) whose /bbs holds a node folder
               with the example drop file, the BBS folder wc and TALMO.COM
               in /bbs/talmo; DOSBox is the machine's own
  dosbox, dosbox-x
               the DOS commands in the emulator, with TALMO.COM on the PATH
               and the example drop file in the current folder
  wine         the Windows commands in wine's cmd on a console

Exit status: 0 passed, 1 failed, 77 skipped (a tool the runner needs is
missing).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
for folder in ("shared", "dos", "win32"):
    sys.path.insert(0, os.path.join(here, "..", folder))
import harness  # noqa: E402
import scratch_root  # noqa: E402

# The commands a manual shows that no test here runs, and why.
NOT_RUN = {
    "bash scripts/demo": "installs and builds into build/ itself",
    "bash scripts/test": "the whole test run, which .ci/run runs",
    "cmake -S . -B build -G Ninja": "the build, which scripts/test runs",
    "cmake --build build": "the build, which scripts/test runs",
    "cmake --install build": "installs into the machine's prefix (the test "
                             "dist_package runs it into a scratch prefix)",
    "cmake -S . -B build -G Ninja -DTALMO_TESTS=ON":
        "the developer's inner loop, which scripts/test runs",
    "cmake --build build -j4 && ctest --test-dir build -L host -j4":
        "the developer's inner loop, which scripts/test runs",
    "talmo DIRECTORY MAILER RATE-MODE [NODE]": "the synopsis",
    "TALMO directory mailer rate-mode [node]": "the synopsis",
    "bbs-loop 2": "run, with each situation's settings, by the test "
                  "dist_posix_loop",
}


def commands(source):
    """{manual: [command]} as each manual shows them."""
    found = {}
    for name in ("README.md", "CONTRIBUTING.md"):
        with open(os.path.join(source, name), encoding="utf-8") as f:
            blocks = re.findall(r"^```\w*\n(.*?)^```", f.read(), re.M | re.S)
        found[name] = [
            re.split(r"\s{2,}|\s+#\s", line.strip())[0]
            for block in blocks if not block.startswith(("@ECHO OFF", "#!"))
            for line in block.splitlines() if line.strip()]
    man = []
    with open(os.path.join(source, "docs", "talmo.1"), encoding="utf-8") as f:
        for line in f:
            words = re.findall(r'"([^"]*)"', line) if line.startswith(
                (".BR", ".RB")) else [line[3:].strip()] if line.startswith(
                ".B ") else []
            man += [w.replace("\\-", "-").replace("\\e", "\\")
                    .replace("\\(dq", '"') for w in words
                    if re.match(r"(talmo|TALMO|bbs\\-loop) ", w)]
    found["talmo.1"] = man
    for name, parts in [("TALMO.DOC", ("release", "dos", "TALMO.DOC")),
                        ("TALMO.TXT", ("release", "win", "TALMO.TXT"))]:
        with open(os.path.join(source, *parts), encoding="utf-8") as f:
            found[name] = [
                re.split(r"\s{2,}", line.strip())[0] for line in f
                if re.match(r"    TALMO ", line) and "%1" not in line]
    return found


# ---------------------------------------------------------------------------
# What the commands must do. Each check gets a Ran: the status (None where
# the runner cannot read it), the console or terminal lines, the files the
# run made ({name: bytes}) and the usage text of the POSIX build.


class Ran:
    def __init__(self, status, lines, files, usage):
        self.status = status
        self.lines = lines
        self.files = files
        self.usage = usage


def golden(source):
    with open(os.path.join(source, "tests", "e2e", "golden", "DOWC2.BAT"),
              "rb") as f:
        return f.read()


def shows_usage(r):
    want = [x.rstrip() for x in r.usage.splitlines() if x.strip()]
    return None if r.lines == want else f"shows {r.lines}, wanted the usage"


def writes_usage(r):
    want = r.usage.replace("\n", "\r\n").encode()
    got = r.files.get("HELP.TXT")
    return None if got == want else f"HELP.TXT {got!r}, wanted the usage"


def shows_version(r):
    want = [r.usage.split(" - ")[0]]
    return None if r.lines == want else f"shows {r.lines}, wanted {want}"


def dry_run(r):
    want = [x.rstrip() for x in r.golden.decode().splitlines()]
    if r.lines != want:
        return f"shows {r.lines}, wanted the launch batch"
    return f"files written: {sorted(r.files)}" if r.files else None


def writes_batch(r):
    got = r.files.get("bbs/wc/DOWC2.BAT")
    return None if got == r.golden else f"/bbs/wc/DOWC2.BAT {got!r}"


def no_mailer(r):
    lines = [x.replace("\a", "") for x in r.lines]  # the beep
    if r.status != 1 or lines != [harness.NO_MAILER] or r.files:
        return f"status {r.status}, {r.lines}, files {sorted(r.files)}"
    return None


def batch_without_node(r):
    """An empty node word vanished: 2 is the rate mode, and no node word."""
    got = r.files.get("DOWC.BAT", b"").split(b"\r\n")[1:2]
    if r.status != 0 or got != [b"WILDCAT /B 16800MNP 2 /T"]:
        return f"status {r.status}, DOWC.BAT line 2 {got}"
    return None


def no_help(r):
    if r.status in (None, 0) or any("usage" in x for x in r.lines):
        return f"status {r.status}, {r.lines}: the help word was taken"
    return None


# command: {runner: check}
EXAMPLES = {
    "talmo --help": {"posix": shows_usage},
    "talmo --version": {"posix": shows_version},
    "talmo SCRN: fdsw 3 2": {"posix": dry_run},
    "talmo --help fdsw 3": {"posix": no_help},
    'talmo "" fdsw 3 2': {"posix": no_mailer},
    'talmo . fdsw "" 2': {"posix": batch_without_node},
    "talmo /bbs/wc fdsw 3 2": {"root": writes_batch},
    'dosbox -c "mount c /bbs" -c "c:" -c "path c:\\talmo" -c "cd \\node2" '
    '-c "talmo c:\\wc fdsw 3 2" -c exit': {"root": writes_batch},
    "TALMO /?": {"dosbox": shows_usage, "dosbox-x": shows_usage,
                 "wine": shows_usage},
    "TALMO /? | MORE": {"dosbox": shows_usage, "dosbox-x": shows_usage},
    "TALMO /? > HELP.TXT": {"dosbox": writes_usage, "dosbox-x": writes_usage,
                            "wine": writes_usage},
    "TALMO --help": {"wine": shows_usage},
    "TALMO --version": {"wine": shows_version},
    "TALMO SCRN: FDSW 3 2": {"dosbox": dry_run, "dosbox-x": dry_run,
                             "wine": dry_run},
}


def check_listed(source):
    shown = commands(source)
    errors = []
    every = set()
    for manual, found in shown.items():
        every |= set(found)
        for command in found:
            if command not in EXAMPLES and command not in NOT_RUN:
                errors.append(f"{manual} shows {command!r}, which no test "
                              "runs: add it to EXAMPLES")
    for command in set(EXAMPLES) | set(NOT_RUN):
        if command not in every:
            errors.append(f"no manual shows {command!r} any more")
    for command, why in sorted(NOT_RUN.items()):
        if command in every:
            print(f"-    not run here: {command!r}: {why}")
    return errors


# ---------------------------------------------------------------------------
# The runners: each gives a Ran for a command.


def files_made(folder, brought):
    return {n: d for n, d in harness.outputs(folder, brought).items()}


def run_posix(command, args, work):
    folder = os.path.join(work, "posix")
    brought = {"dobbs.bat": harness.EXAMPLE_LINE}
    harness.lay_out(folder, brought)
    tools = os.path.join(work, "bin")
    os.makedirs(tools, exist_ok=True)
    shutil.copy(args.talmo, os.path.join(tools, "talmo"))
    env = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"])
    p = subprocess.run(["script", "-qec", command + '; echo "status $?"',
                        "/dev/null"], cwd=folder, env=env,
                       stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=60, start_new_session=True)
    lines = harness.console_lines(p.stdout.replace(b"\r", b""))
    status = int(lines.pop()[7:]) if lines[-1:] and \
        lines[-1].startswith("status ") else None
    return status, lines, files_made(folder, brought)


def run_root(command, args, work):
    root = os.path.join(work, "root")
    shutil.rmtree(root, ignore_errors=True)
    scratch_root.make(root, {"talmo": args.talmo})
    brought = {"bbs/node2/DOBBS.BAT": harness.EXAMPLE_LINE, "bbs/wc": None,
               "bbs/talmo": None}
    for name, data in brought.items():
        path = os.path.join(root, *name.split("/"))
        os.makedirs(path if data is None else os.path.dirname(path),
                    exist_ok=True)
        if data is not None:
            with open(path, "wb") as f:
                f.write(data)
    shutil.copy(args.talmo_com, os.path.join(root, "bbs", "talmo",
                                             "TALMO.COM"))
    lines = scratch_root.run(root, command, cwd="/bbs/node2")
    if lines is None:
        return None, ["(did not end)"], {}
    status = int(lines.pop()[7:]) if lines[-1:] and \
        lines[-1].startswith("status ") else None
    made = {}
    for top, _, names in os.walk(os.path.join(root, "bbs")):
        for n in names:
            rel = os.path.relpath(os.path.join(top, n), root)
            with open(os.path.join(top, n), "rb") as f:
                made[rel.replace(os.sep, "/")] = f.read()
    made.pop("bbs/node2/DOBBS.BAT", None)
    made.pop("bbs/talmo/TALMO.COM", None)
    return status, lines, made


def run_dos(emulator, command, args, work):
    import run_dos
    emu = run_dos.emulator(emulator, args.dosbox_x_prefix)
    tools = {"TALMO/TALMO.COM": args.talmo_com, "SCRDUMP.COM": args.scrdump}
    r = run_dos.run_batch(emu, os.path.join(work, emulator),
                          {"DOBBS.BAT": harness.EXAMPLE_LINE, "TALMO": None},
                          ["@echo off", "cls", "SET PATH=Z:\\;C:\\TALMO",
                           command, run_dos.RECORD_STATUS], tools)
    if r.failure:
        return None, [r.failure], {}
    return r.status, r.screen, r.files


class WineRunner:
    """One wine prefix for every Windows command, made as the wine tests
    make theirs."""

    def __init__(self, args, work):
        import run_wine
        self.wine = run_wine
        self.args = argparse.Namespace(
            tools=os.path.abspath(args.tools), talmo_exe=args.talmo_exe,
            env=run_wine.wine_env(os.path.join(work, "prefix")))
        run_wine.make_prefix(os.path.join(work, "prefix"), self.args.env,
                             self.args.tools)
        self.ready = run_wine.known_status(self.args)
        self.work = work

    def run(self, command):
        case = self.wine.Case("example", [], {"dobbs.bat": harness.EXAMPLE_LINE})
        r = self.wine.run_batch(case, os.path.join(self.work, "wine"),
                                self.args, [command, "SCRDUMP SCREEN.TXT"],
                                tty=True)
        return None, r.screen, r.files

    def close(self):
        self.wine.stop_server(self.args.env)


def run_all(runner, args):
    errors = []
    usage = subprocess.run([args.talmo, "--help"], capture_output=True,
                           text=True, check=True).stdout
    with tempfile.TemporaryDirectory() as work:
        wine = WineRunner(args, work) if runner == "wine" else None
        if wine and not wine.ready:
            wine.close()
            return ["wine runs no 32-bit program (is wine32 installed?)"]
        try:
            for command, checks in EXAMPLES.items():
                if runner not in checks:
                    continue
                if runner == "posix":
                    got = run_posix(command, args, work)
                elif runner == "root":
                    got = run_root(command, args, work)
                elif runner == "wine":
                    got = wine.run(command)
                else:
                    got = run_dos(runner, command, args, work)
                r = Ran(*got, usage)
                r.golden = golden(args.source)
                found = checks[runner](r)
                shell = [x for x in r.lines if re.search(
                    r"Illegal command|Bad command|Can't recognize|not found",
                    x)]
                found = found or (f"the shell says {shell}" if shell else None)
                print(f"{'FAIL' if found else 'ok  '} {command}")
                if found:
                    errors.append(f"{command}: {found}")
        finally:
            if wine:
                wine.close()
    return errors


NEEDS = {"posix": ["script"], "root": ["dosbox"], "dosbox": ["dosbox"],
         "dosbox-x": [], "wine": ["wine", "script"]}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("runner", choices=["listed"] + sorted(NEEDS))
    ap.add_argument("--source", default=os.path.join(here, "..", ".."))
    ap.add_argument("--talmo", help="the POSIX build")
    ap.add_argument("--talmo-com")
    ap.add_argument("--talmo-exe")
    ap.add_argument("--scrdump", help="SCRDUMP.COM of the DOS tests")
    ap.add_argument("--tools", help="the wine tests' programs")
    ap.add_argument("--dosbox-x-prefix", default="dosbox-x")
    args = ap.parse_args()
    args.source = os.path.abspath(args.source)
    if args.runner == "listed":
        errors = check_listed(args.source)
    else:
        missing = [t for t in NEEDS[args.runner] if not shutil.which(t)]
        if args.runner == "root":
            missing += [scratch_root.missing()] if scratch_root.missing() \
                else []
        if args.runner == "dosbox-x":
            import run_dos
            why = run_dos.DOSBoxX(args.dosbox_x_prefix).missing()
            missing += [why] if why else []
        if missing:
            print(f"skipped: {missing}")
            return 77
        errors = run_all(args.runner, args)
    return harness.report(errors)


if __name__ == "__main__":
    sys.exit(main())
