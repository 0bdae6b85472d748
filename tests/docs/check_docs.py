#!/usr/bin/env python3
"""check_docs.py - checks that the manuals and the node loops agree with the
program and with each other.

  table   docs/statuses.tsv has every status and place of the program's own
          table of stops (src/text/stop.h), and no other; the README, the
          man page, TALMO.DOC and TALMO.TXT each show it as rendered here;
          NODE.BAT, NODE.CMD and bbs-loop each say its sentences and go on
          after exactly its faults of one call
  facts   no line of a DOS batch file holds < > or |; no manual states a
          size in KB, a figure that the build can contradict (nor does the
          contributors' guide); the release version is written in
          CMakeLists.txt alone, not in a manual, the guide, a release text,
          the help text or a release test (the launch batch's
          banner "TALMO v1.1" is its own fixed text); every manual shows the
          SCRN: dry run; every manual tells to copy its node loop and edit
          its settings and no other line; the scripts that the README says
          install a package list it; the man page renders at 80 columns
          with no warning

--print readme|man|doc|places-readme|places-man|places-doc writes one
rendering of the table, to paste into a manual after changing the table.

Exit status: 0 passed, 1 failed, 77 the facts passed but man, which
renders the man page, is not installed.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import textwrap

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "shared"))
from harness import report  # noqa: E402

KINDS = {"-": None, "call": "A fault of one call: the loop goes on.",
         "setup": "A setup mistake: the loop ends.",
         "end": "The loop ends."}
SHORT_KINDS = {"-": "starts the BBS", "call": "goes on (fault of one call)",
               "setup": "ends (setup mistake)", "end": "ends"}


class Table:
    """docs/statuses.tsv: statuses [(N, kind, meaning, what to do)] and
    places [(first, last, what)]."""

    def __init__(self, path):
        self.statuses, self.places = [], []
        with open(path, encoding="utf-8") as f:
            for n, line in enumerate(f, 1):
                line = line.rstrip("\n")
                if not line or line.startswith("#"):
                    continue
                fields = line.split("\t")
                if fields[0] == "status" and len(fields) == 5 and \
                        fields[1].isdigit() and fields[2] in KINDS:
                    self.statuses.append((int(fields[1]), *fields[2:]))
                elif fields[0] == "place" and len(fields) == 3 and \
                        re.fullmatch(r"\d+(-\d+)?", fields[1]):
                    first, _, last = fields[1].partition("-")
                    self.places.append((int(first), int(last or first),
                                        fields[2]))
                else:
                    sys.exit(f"{path}:{n}: not a status or place row: {line!r}")

    def calls(self):
        return [n for n, kind, _, _ in self.statuses if kind == "call"]


def cap(text):
    return text[:1].upper() + text[1:]


def place_name(first, last):
    return str(first) if first == last else f"{first}-{last}"


def render(table, form):
    """The table as the manual of that form shows it."""
    if form == "readme":
        rows = ["| status | what it means | the loop | what to do |",
                "|---|---|---|---|"]
        rows += [f"| {n} | {meaning} | {SHORT_KINDS[kind]} | {what} |"
                 for n, kind, meaning, what in table.statuses]
        return "\n".join(rows) + "\n"
    if form == "places-readme":
        rows = ["| P | where TALMO was |", "|---|---|"]
        rows += [f"| {place_name(a, b).replace('-', '–')} | {what} |"
                 for a, b, what in table.places]
        return "\n".join(rows) + "\n"
    if form == "man":
        out = []
        for n, kind, meaning, what in table.statuses:
            out += [".TP", f".B {n}", cap(meaning) + "."]
            if KINDS[kind]:
                out.append(KINDS[kind])
            out.append(cap(what) + ".")
        return "\n".join(out).replace("\\", "\\e") + "\n"
    if form == "places-man":
        out = [".TS", "l l."]
        dash = "\\(en"
        out += [place_name(a, b).replace("-", dash) + "\t" + what
                for a, b, what in table.places]
        return "\n".join(out + [".TE"]) + "\n"
    if form == "doc":
        out = []
        for n, kind, meaning, what in table.statuses:
            out.append(f"  {n:<5}{meaning}")
            text = " ".join(x for x in [KINDS[kind], cap(what) + "."] if x)
            out += textwrap.wrap(text, 79, initial_indent=" " * 7,
                                 subsequent_indent=" " * 7,
                                 break_on_hyphens=False)
        return "\n".join(out) + "\n"
    if form == "places-doc":
        return "".join(f"  {place_name(a, b):<9}{what}\n"
                       for a, b, what in table.places)
    raise ValueError(form)


# ---------------------------------------------------------------------------
# The program's own table of stops


def stop_table(stop_h):
    """The values of stop.h's ErrorNumber and ExitStatus, and its Site
    values with the comment of each (a member with none shares the one
    before it)."""
    with open(stop_h, encoding="utf-8") as f:
        text = f.read()

    def members(enum):
        body = re.search(r"enum " + enum + r"\b[^{]*\{(.*?)\};", text, re.S)
        return re.findall(r"k\w+ = (\d+),[ \t]*(?://[ \t]*(.*))?",
                          body.group(1))
    statuses = {int(v) for e in ("ErrorNumber", "ExitStatus")
                for v, _ in members(e)}
    sites, last = {}, None
    for v, comment in members("Site"):
        last = comment.strip() or last
        if int(v):
            sites[int(v)] = last
    return statuses, sites


def check_table_against_program(table, stop_h):
    statuses, sites = stop_table(stop_h)
    errors = []
    ours = [n for n, *_ in table.statuses]
    if sorted(ours) != ours or set(ours) != statuses:
        errors.append(f"statuses.tsv has statuses {ours}, stop.h "
                      f"{sorted(statuses)}")
    places = {}
    for first, last, what in table.places:
        for p in range(first, last + 1):
            places[p] = what if p == first else sites.get(p)
    if places != sites:
        errors.append(f"statuses.tsv has places {places}, stop.h {sites}")
    return errors


# ---------------------------------------------------------------------------
# The node loops


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        return f.read().splitlines()


def loop_errors(name, said, goes_on, table):
    """said: [(N, sentence)] in the loop's order; goes_on: the statuses
    after which it goes on."""
    errors = []
    want = [(n, f"{meaning} ({n})") for n, kind, meaning, _ in table.statuses
            if n]
    if said != want:
        errors.append(f"{name} says {said}, the table {want}")
    if sorted(goes_on) != table.calls():
        errors.append(f"{name} goes on after {sorted(goes_on)}, the table's "
                      f"faults of one call are {table.calls()}")
    return errors


def check_node_bat(path, table):
    lines = read_lines(path)
    said = [(int(m[1]), m[2]) for m in (re.fullmatch(
        r"IF ERRORLEVEL (\d+) SET S=(.*)", x) for x in lines) if m]
    goes_on = []
    for m in (re.fullmatch(r"IF ERRORLEVEL (\d+) IF NOT ERRORLEVEL (\d+) "
                           r"GOTO NEXT", x) for x in lines):
        if m:
            goes_on += [n for n, *_ in table.statuses
                        if int(m[1]) <= n < int(m[2])]
    return loop_errors("NODE.BAT", said, goes_on, table)


def check_node_cmd(path, table):
    lines = read_lines(path)
    said = [(int(m[1]), m[2]) for m in (re.fullmatch(
        r"IF %N%==(\d+) SET S=(.*)", x) for x in lines) if m]
    goes_on = [int(m[1]) for m in (re.fullmatch(r"IF %N%==(\d+) GOTO NEXT", x)
                                   for x in lines) if m]
    return loop_errors("NODE.CMD", said, goes_on, table)


def check_bbs_loop(path, table):
    lines = read_lines(path)
    said = [(int(m[1]), f"{m[2]} ({m[1]})") for m in (re.fullmatch(
        r"\s*(\d+)\)\s+why=\"(.*)\" ;;", x) for x in lines) if m]
    goes_on = []
    for m in (re.fullmatch(r"\s*([\d |]+)\) continue ;;", x) for x in lines):
        if m:
            goes_on += [int(n) for n in m[1].split("|")]
    return loop_errors("bbs-loop", said, goes_on, table)


# ---------------------------------------------------------------------------
# The manuals


def manuals(source):
    return {"README.md": os.path.join(source, "README.md"),
            "talmo.1": os.path.join(source, "docs", "talmo.1"),
            "TALMO.DOC": os.path.join(source, "release", "dos", "TALMO.DOC"),
            "TALMO.TXT": os.path.join(source, "release", "win", "TALMO.TXT")}


FORMS = {"README.md": ["readme", "places-readme"],
         "talmo.1": ["man", "places-man"],
         "TALMO.DOC": ["doc", "places-doc"], "TALMO.TXT": ["doc", "places-doc"]}


def check_manual_tables(source, table):
    """Each manual shows the table as rendered, and each loop sentence that
    its text quotes ("TALMO: ... (N)") is the table's for N."""
    said = {n: meaning for n, _, meaning, _ in table.statuses}
    errors = []
    for name, path in manuals(source).items():
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for meaning, n in re.findall(r"TALMO: ([^\"`()%$]+) \((\d+)\)",
                                     " ".join(text.split())):
            if said.get(int(n)) != meaning:
                errors.append(f"{name} quotes the sentence {meaning!r} for "
                              f"{n}, the table says {said.get(int(n))!r}")
        for form in FORMS[name]:
            if render(table, form) not in text:
                errors.append(f"{name} does not show the {form} table "
                              f"(check_docs.py --print {form})")
    return errors


def check_table(source):
    table = Table(os.path.join(source, "docs", "statuses.tsv"))
    errors = check_table_against_program(
        table, os.path.join(source, "src", "text", "stop.h"))
    errors += check_node_bat(os.path.join(source, "release", "dos",
                                          "NODE.BAT"), table)
    errors += check_node_cmd(os.path.join(source, "release", "win",
                                          "NODE.CMD"), table)
    errors += check_bbs_loop(os.path.join(source, "examples", "bbs-loop"),
                             table)
    return errors + check_manual_tables(source, table)


SIZE = re.compile(r"\d[\d,.]*\s*KB\b|about \d+ KiB")
DOS_LOOPS = [("release", "dos", "NODE.BAT"), ("release", "win", "NODE.CMD")]


BANNER = "This file was created by TALMO v1.1"


def version_errors(source, texts):
    """Where the project version of CMakeLists.txt is spelled again."""
    with open(os.path.join(source, "CMakeLists.txt"), encoding="utf-8") as f:
        version = re.search(r"project\(TALMO VERSION ([\d.]+)", f.read())[1]
    spelled = re.compile(r"(?<![\d.])" + re.escape(version) + r"(?![\d.])")
    files = dict(texts, **{
        name: os.path.join(source, *name.split("/")) for name in [
            "release/dos/NODE.BAT", "release/win/NODE.CMD",
            "examples/bbs-loop", "src/main/help.cc", "release/CMakeLists.txt",
            "tests/release/check_release.py", "tests/release/dos_shipped.py",
            "tests/release/win_shipped.py"]})
    errors = []
    for name, path in files.items():
        for n, line in enumerate(read_lines(path), 1):
            if spelled.search(line.replace(BANNER, "")):
                errors.append(f"{name}:{n}: the release version spelled "
                              f"again: {line.strip()!r}")
    return errors


def installer_errors(source):
    """The README's and the guide's "Debian's `P`, which `bash scripts/S`
    ... install": each script named has P among the packages it installs."""
    text = ""
    for name in ["README.md", "CONTRIBUTING.md"]:
        with open(os.path.join(source, name), encoding="utf-8") as f:
            text += " ".join(f.read().split()) + " "
    errors = []
    for package, scripts in re.findall(
            r"Debian's `([\w.+-]+)`, which ((?:`bash scripts/\w+`"
            r"(?: and |, )?)+) install", text):
        for script in re.findall(r"scripts/\w+", scripts):
            with open(os.path.join(source, script), encoding="utf-8") as f:
                need = re.search(r"^need=\(([^)]*)\)", f.read(), re.M)
            if not need or package not in need[1].split():
                errors.append(f"README: {script} does not install {package}")
    return errors


def check_facts(source):
    errors = []
    for parts in DOS_LOOPS:
        for n, line in enumerate(read_lines(os.path.join(source, *parts)), 1):
            if re.search(r"[<>|]", line):
                errors.append(f"{parts[-1]}:{n}: DOS takes < > | as "
                              f"redirection even in REM: {line!r}")
    texts = dict(manuals(source), **{
        "CONTRIBUTING.md": os.path.join(source, "CONTRIBUTING.md"),
        "FILE_ID.DIZ": os.path.join(source, "release", "dos", "FILE_ID.DIZ"),
        "TALMO.LSM": os.path.join(source, "release", "dos", "TALMO.LSM")})
    for name, path in texts.items():
        for n, line in enumerate(read_lines(path), 1):
            if SIZE.search(line):
                errors.append(f"{name}:{n}: a size the build can contradict: "
                              f"{line.strip()!r}")
    errors += version_errors(source, texts)
    for name, path in manuals(source).items():
        with open(path, encoding="utf-8") as f:
            text = " ".join(f.read().split())
        if not re.search(r"(talmo|TALMO) (SCRN|scrn):", text):
            errors.append(f"{name} does not show the SCRN: dry run")
        if not re.search(r"[Cc]opy it,? .{0,60}settings.{0,40}and no other "
                         r"line", text):
            errors.append(f"{name} does not tell to copy the node loop and "
                          "edit its settings, and no other line")
    errors += installer_errors(source)
    if shutil.which("man"):
        r = subprocess.run(["man", "--warnings", "-l",
                            os.path.join(source, "docs", "talmo.1")],
                           env=dict(os.environ, MANWIDTH="80",
                                    MAN_KEEP_FORMATTING="", LC_ALL="C.UTF-8"),
                           capture_output=True, text=True)
        if r.returncode or r.stderr:
            errors.append(f"man talmo at 80 columns: {r.returncode} "
                          f"{r.stderr.strip()!r}")
    return errors


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("check", nargs="?", choices=["table", "facts"])
    ap.add_argument("--source", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    ap.add_argument("--print", dest="form", choices=[
        "readme", "man", "doc", "places-readme", "places-man", "places-doc"])
    args = ap.parse_args()
    if args.form:
        sys.stdout.write(render(Table(os.path.join(
            args.source, "docs", "statuses.tsv")), args.form))
        return 0
    if not args.check:
        ap.error("name a check, or --print a form")
    errors = (check_table if args.check == "table" else check_facts)(
        os.path.abspath(args.source))
    if not errors and args.check == "facts" and not shutil.which("man"):
        print("skipped: man is not installed (Debian's man-db), so the man "
              "page's rendering is not checked; the other facts passed")
        return 77
    return report(errors)


if __name__ == "__main__":
    sys.exit(main())
