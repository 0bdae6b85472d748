"""harness.py - what the DOS and the Windows harness do alike: a case's
common parts and its result, laying out a case folder and reading back
what a run left in it, the POSIX run beside the platform's and their
comparison, the launch batch's checks, and running a group of cases.
Each harness keeps its emulator, its own case fields and its checks. The
other test scripts use its pieces too, and its report of a list of errors.
"""

import concurrent.futures
import os
import re
import shutil
import subprocess

EXAMPLE_LINE = b"1 16800 x 2 y /ARQ\r\n"
NO_MAILER = "No valid mailer specified"
BANNER = ("REM  " + "=" * 37 + " ").encode()


class Case:
    """The parts of a TALMO run that both harnesses share.

    words        the command words
    files        {name: bytes, or None for a folder}, "/" separating folders
    posix_words  the words for the POSIX run (None: the same words);
                 posix=False for a case that only the platform can run
    status       the exit status wanted
    line2        (launch batch name, its wanted second line)
    screen       the wanted console lines (None: not checked), or a
                 pattern that the one console line matches
    check        a function (result) -> error text or None, for the rest
    """

    def __init__(self, name, words, files, *, posix_words=None, posix=True,
                 status=0, line2=None, screen=(), check=None):
        self.name = name
        self.words = words
        self.files = files
        self.posix_words = posix_words if posix_words is not None else words
        self.posix = posix
        self.status = status
        self.line2 = line2
        self.screen = screen
        self.check = check


class Result:
    def __init__(self, status, files, screen, stdout=b"", cursor=None,
                 folder=None):
        self.status = status
        self.files = files      # {name: bytes}, "/" separated (outputs)
        self.screen = screen    # non-blank console lines
        self.stdout = stdout
        self.cursor = cursor    # (row, column) from 1, where read back
        self.folder = folder    # where the run took place


def lay_out(folder, files):
    """A fresh folder holding the files of a case."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    put_files(folder, files)


def put_files(folder, files):
    """Writes the files of a case into folder, making the folders they
    need."""
    for name, data in files.items():
        path = os.path.join(folder, *name.split("/"))
        if data is None:
            os.makedirs(path, exist_ok=True)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)


def outputs(folder, brought, own=(), upper=False):
    """Every file new or changed since lay_out(folder, brought), but the
    harness's own: {name: bytes}, the names upper-cased when upper is set
    (own then holds upper-case names)."""
    found = {}
    for top, _, names in os.walk(folder):
        for n in names:
            rel = os.path.relpath(os.path.join(top, n), folder)
            rel = rel.replace(os.sep, "/")
            try:
                with open(os.path.join(top, n), "rb") as f:
                    data = f.read()
            except OSError as e:
                data = f"unreadable: {e}".encode()
            name = rel.upper() if upper else rel
            if name not in own and brought.get(rel) != data:
                found[name] = data
    return found


def console_lines(data):
    """The non-blank lines of UTF-8 console text, trailing blanks gone."""
    text = data.decode("utf-8", "replace").replace("\r\n", "\n")
    return [r.rstrip() for r in text.split("\n") if r.strip()]


def run_posix(talmo, words, folder, brought, own=(), upper=False,
              runner=()):
    """Runs the POSIX build with the words in folder, laid out with the
    files brought; runner is the emulator of another architecture's build
    and its words. A session of its own has no controlling terminal: the
    console goes to standard error, where it can be read."""
    p = subprocess.run([*runner, talmo] + words, cwd=folder,
                       stdin=subprocess.DEVNULL, capture_output=True,
                       start_new_session=True, timeout=30)
    return Result(p.returncode, outputs(folder, brought, own, upper),
                  console_lines(p.stderr), p.stdout)


def compare(got, posix, platform):
    """The differences of a run on the platform (named platform) from the
    POSIX run of the same case."""
    errors = []
    for what, label in (("status", "status"), ("files", "files"),
                        ("screen", "console"), ("stdout", "stdout")):
        g, p = getattr(got, what), getattr(posix, what)
        if g != p:
            errors.append(f"{label}: {platform} {g!r}, POSIX {p!r}")
    return errors


def line2_errors(files, name, line, width=None):
    """Whether files holds the launch batch name, six lines with the wanted
    second line between its banner rows; with width, its last four lines
    are each that long."""
    data = files.get(name)
    if data is None:
        return [f"no {name}; files: {sorted(files)}"]
    lines = data.split(b"\r\n")
    if (len(lines) != 7 or lines[6] != b"" or lines[0] != b"@ECHO OFF" or
            lines[2] != BANNER or lines[5] != BANNER or
            (width is not None and any(len(x) != width for x in lines[2:6]))):
        return [f"{name} is not a six-line batch: {data!r}"]
    if lines[1] != line.encode("cp437"):
        return [f"{name} line 2 {lines[1]!r}, wanted {line!r}"]
    return []


def case_errors(case, r, upper=False, width=None):
    """How the run r differs from what its case wants: its status, the
    launch batch's second line (the name upper-cased with upper; with
    width, its banner rows that long), its console lines (a string: one
    line that it matches in full) and the case's own check."""
    errors = []
    if case.status is not None and r.status != case.status:
        errors.append(f"status {r.status}, wanted {case.status}")
    if case.line2 is not None:
        name, line = case.line2
        errors += line2_errors(r.files, name.upper() if upper else name, line,
                               width)
    if case.screen is None:
        pass
    elif isinstance(case.screen, str):
        if len(r.screen) != 1 or not re.fullmatch(case.screen, r.screen[0]):
            errors.append(f"console {r.screen}, wanted {case.screen!r}")
    elif list(case.screen) != r.screen:
        errors.append(f"console {r.screen}, wanted {list(case.screen)}")
    if case.check:
        e = case.check(r)
        if e:
            errors.append(e)
    return errors


def no_files(r):
    return f"files written: {sorted(r.files)}" if r.files else None


def launch_check(called):
    """The check of a launch batch run by the platform's shell: WILDCAT
    (which records its tail in WCTAIL.TXT) started with the intended tail,
    and the caller's batch went on to write BACK.TXT only when called."""
    def check(r):
        tail = r.files.get("WCTAIL.TXT")
        if tail != b" /B 19200MNP 2 /T\r\n":
            return f"WILDCAT started with {tail!r}"
        if ("BACK.TXT" in r.files) != called:
            return "the caller went on" if not called else \
                "the caller did not go on"
        return None
    return check


def run_group(cases, run, jobs, label=""):
    """Runs run(case) -> (case, errors) for the cases, jobs at a time, and
    prints a line a case in their order, then the counts after label.
    Gives the exit status: 0 when every case passed, else 1."""
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for case, errors in pool.map(run, cases):
            print(f"{'FAIL' if errors else 'ok  '} {case.name}")
            for e in errors:
                print(f"     {e}")
            failed += bool(errors)
    print(f"{label}{len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


def report(errors):
    """Prints the errors and the count; gives the exit status: 0 when
    there are none, else 1."""
    for e in errors:
        print("FAIL", e)
    print("passed" if not errors else f"{len(errors)} failed")
    return 1 if errors else 0
