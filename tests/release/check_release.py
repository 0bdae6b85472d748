#!/usr/bin/env python3
"""check_release.py - checks the release archives that the dist target wrote
into <build>/dist, as a sysop meets them.

  contents      the DOS zip: its names, its text files, FILE_ID.DIZ and the
                LSM entry; the Windows zip, when TALMO.EXE is built; each
                .deb: its fields, its files and what lintian still says of
                it (each tag allowed below is explained)
  package       the install rules into a scratch prefix; each .deb installed
                with dpkg into a scratch root (the machine itself is not
                changed), used from there, another architecture's program
                under its emulator, and removed
  reproducible  a second build tree of the same sources makes the same
                archives, byte for byte

The release version and the zips' names come from the build (--version,
--dos-zip, --win-zip), as the project version gives them; the .debs from
--deb ARCH=RUNNER, one for each architecture built, RUNNER the emulator
that runs its program here (none for the machine's own).

Exit status: 0 passed, 1 failed, 77 skipped (a tool or archive is missing).
"""

import argparse
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

DOS_ENTRIES = ["FILE_ID.DIZ", "TALMO.COM", "TALMO.DOC", "NODE.BAT",
               "LICENSE.TXT", "SECURITY.TXT", "APPINFO/", "APPINFO/TALMO.LSM"]
WIN_ENTRIES = ["TALMO.EXE", "TALMO.TXT", "NODE.CMD", "LICENSE.TXT",
               "SECURITY.TXT"]
DEB_FILES = {
    "/usr/bin/talmo", "/usr/share/man/man1/talmo.1.gz",
    "/usr/share/doc/talmo/README.md", "/usr/share/doc/talmo/SECURITY.md",
    "/usr/share/doc/talmo/copyright",
    "/usr/share/doc/talmo/changelog.gz", "/usr/share/talmo/TALMO.COM",
    "/usr/share/lintian/overrides/talmo",
    "/usr/share/doc/talmo/examples/bbs-loop",
}
# What lintian (-I --pedantic) may still report: nothing. The package's own
# override of statically-linked-binary (talmo is linked statically on
# purpose) is shown with O: and allowed.
LINTIAN_OVERRIDES = {"statically-linked-binary"}
PRODUCT_NAME = re.compile(r"wildcat!", re.I)


class Failures:
    def __init__(self):
        self.items = []

    def check(self, ok, what):
        if not ok:
            self.items.append(what)
        return ok


def deb_name(version, arch):
    return f"talmo_{version}_{arch}.deb"


def commit_epoch(source):
    if "SOURCE_DATE_EPOCH" in os.environ:
        return int(os.environ["SOURCE_DATE_EPOCH"])
    return int(subprocess.run(["git", "-C", source, "log", "-1", "--format=%ct"],
                              check=True, capture_output=True,
                              text=True).stdout)


def dos_name(name):
    return all(re.fullmatch(r"[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?", p)
               for p in name.rstrip("/").split("/"))


def read_zip(f, build, source, name, entries, program, encoding):
    """Checks one zip's entries, their order and time stamps, that program
    is the build's own, and that every other file is text with CR LF line
    ends of at most 79 columns that never names the BBS product; returns
    the text files as lists of lines."""
    with zipfile.ZipFile(os.path.join(build, "dist", name)) as z:
        infos = z.infolist()
        names = [i.filename for i in infos]
        f.check(names == entries, f"{name} entries {names}")
        stamp = time.gmtime(commit_epoch(source) // 2 * 2)[:6]  # zip: 2 s
        for i in infos:
            f.check(i.date_time == stamp, f"{i.filename}: time {i.date_time}, "
                    f"commit {stamp}")
        data = {n: z.read(n) for n in names if not n.endswith("/")}
    with open(os.path.join(build, program), "rb") as built:
        f.check(data.pop(program, None) == built.read(),
                f"{program} is not the build's")
    text = {}
    for entry, raw in data.items():
        lines = raw.split(b"\r\n")
        f.check(raw.endswith(b"\r\n") and b"\n" not in raw.replace(b"\r\n", b"")
                and b"\r" not in raw.replace(b"\r\n", b""),
                f"{entry}: not CR LF lines")
        lines = [line.decode(encoding) for line in lines[:-1]]
        for n, line in enumerate(lines, 1):
            f.check(len(line) <= 79, f"{entry}:{n}: {len(line)} columns")
        f.check(not PRODUCT_NAME.search("\n".join(lines)),
                f"{entry} names the BBS product")
        text[entry] = lines
    for entry, origin in [("LICENSE.TXT", "LICENSE"),
                          ("SECURITY.TXT", "SECURITY.md")]:
        with open(os.path.join(source, origin), encoding="utf-8") as o:
            f.check(text.get(entry) == o.read().splitlines(),
                    f"{name}: {entry} is not {origin}")
    return text


def shown(manual, loop, indent):
    """Whether the manual's text shows the loop's lines, each indented."""
    return "\n".join((indent + x).rstrip() for x in loop) + "\n" in manual


def check_loop(f, source, text, manual, loop):
    """The manual shows the node loop as shipped, line for line, and so does
    the README."""
    f.check(shown("\n".join(text[manual]) + "\n", text[loop], "    "),
            f"{manual} does not show {loop} as shipped")
    with open(os.path.join(source, "README.md"), encoding="utf-8") as readme:
        f.check(shown(readme.read(), text[loop], ""),
                f"the README does not show {loop} as shipped")


def check_zip(f, build, source, name, version):
    text = read_zip(f, build, source, name, DOS_ENTRIES, "TALMO.COM", "cp437")
    f.check(dos_name(name), f"{name}: not an 8.3 name")
    for name in DOS_ENTRIES:
        f.check(dos_name(name), f"{name}: not an 8.3 name")
    diz = text["FILE_ID.DIZ"]
    f.check(1 <= len(diz) <= 10 and all(len(x) <= 45 for x in diz),
            f"FILE_ID.DIZ is {len(diz)} lines, widest "
            f"{max(map(len, diz), default=0)}")
    f.check(bool(diz) and re.match(rf"TALMO {re.escape(version)}\b", diz[0]),
            f"FILE_ID.DIZ starts {diz[:1]}")

    lsm = text["APPINFO/TALMO.LSM"]
    fields = {m.group(1): m.group(2) for m in
              (re.match(r"([A-Za-z-]+):\s*(.*)", x) for x in lsm) if m}
    f.check(lsm[:1] == ["Begin3"] and lsm[-1:] == ["End"], "LSM not Begin3/End")
    for field in ["Title", "Version", "Entered-date", "Description",
                  "Keywords", "Author", "Maintained-by", "Platforms",
                  "Copying-policy"]:
        f.check(fields.get(field), f"LSM has no {field}")
    f.check(fields.get("Version") == version, f"LSM version {fields.get('Version')}")
    f.check(fields.get("Entered-date") == time.strftime("%Y-%m-%d",
            time.gmtime(commit_epoch(source))), "LSM date is not the commit's")
    f.check("DOS" in fields.get("Platforms", ""), "LSM platforms")

    for name in ["TALMO.DOC", "APPINFO/TALMO.LSM"]:
        f.check(any("LICENSE.TXT" in x for x in text[name]),
                f"{name} does not name LICENSE.TXT")
    doc = "\n".join(text["TALMO.DOC"])
    for word in ["8086", "FDSW", "FDML", "Rate mode 3", "ERRORLEVEL",
                 "Error N at pgm-ctr", "NODE.BAT", "TALMO /?"]:
        f.check(word in doc, f"TALMO.DOC does not tell of {word}")
    check_loop(f, source, text, "TALMO.DOC", "NODE.BAT")


def check_win_zip(f, build, source, name):
    text = read_zip(f, build, source, name, WIN_ENTRIES, "TALMO.EXE",
                    "utf-8")
    f.check(dos_name(name), f"{name}: not an 8.3 name")
    doc = "\n".join(text["TALMO.TXT"])
    for word in ["FDSW", "FDML", "Rate mode 3", "ERRORLEVEL", "LICENSE.TXT",
                 "Error N at pgm-ctr", "NODE.CMD", "TALMO /?", "--help"]:
        f.check(word in doc, f"TALMO.TXT does not tell of {word}")
    check_loop(f, source, text, "TALMO.TXT", "NODE.CMD")


def deb_field(deb, field):
    return subprocess.run(["dpkg-deb", "-f", deb, field], capture_output=True,
                          text=True).stdout.strip()


def check_deb(f, build, source, version, arch):
    deb = os.path.join(build, "dist", deb_name(version, arch))
    f.check(deb_field(deb, "Package") == "talmo", "package name")
    f.check(deb_field(deb, "Version") == version, "package version")
    f.check(deb_field(deb, "Architecture") == arch, f"{arch}: architecture "
            f"{deb_field(deb, 'Architecture')}")
    for field in ["Depends", "Pre-Depends", "Recommends"]:
        f.check(deb_field(deb, field) == "", f"the package has {field}")
    listing = subprocess.run(["dpkg-deb", "-c", deb], check=True,
                             capture_output=True, text=True).stdout
    files = {line.split()[-1].lstrip("."): line.split()[0]
             for line in listing.splitlines() if not line.startswith("d")}
    f.check(set(files) == DEB_FILES, f"{arch}: package files {sorted(files)}")
    for path in ["/usr/bin/talmo", "/usr/share/doc/talmo/examples/bbs-loop"]:
        f.check(files.get(path) == "-rwxr-xr-x",
                f"{arch}: {path} is {files.get(path)}, not executable")
    with tempfile.TemporaryDirectory() as tree:
        subprocess.run(["dpkg-deb", "-x", deb, tree], check=True)
        with open(os.path.join(tree, "usr/share/doc/talmo/copyright")) as c:
            copyright = c.read()
        with open(os.path.join(tree, "usr/share/doc/talmo/examples/bbs-loop"),
                  "rb") as a, \
                open(os.path.join(source, "examples/bbs-loop"), "rb") as b:
            f.check(a.read() == b.read(), "the packaged bbs-loop")
        for doc in ["usr/share/doc/talmo/README.md",
                    "usr/share/man/man1/talmo.1.gz"]:
            opener = gzip.open if doc.endswith(".gz") else open
            with opener(os.path.join(tree, doc), "rt", encoding="utf-8") as d:
                f.check(not PRODUCT_NAME.search(d.read()),
                        f"{doc} names the BBS product")
        f.check("License: Expat" in copyright and "MIT" in copyright
                and "Permission is hereby granted" in copyright,
                "the copyright file does not carry the MIT licence")
    if not shutil.which("lintian"):
        print("lintian is not installed: its check skipped")
        return
    out = subprocess.run(["lintian", "-I", "--pedantic", "--show-overrides",
                          "--tag-display-limit", "0", deb],
                         capture_output=True, text=True).stdout
    print(out, end="")
    tags = set(re.findall(r"^[EWIPX]: talmo[^:]*: (\S+)", out, re.M))
    overridden = set(re.findall(r"^O: talmo[^:]*: (\S+)", out, re.M))
    f.check(not tags, f"{arch}: lintian tags: {sorted(tags)}")
    f.check(overridden <= LINTIAN_OVERRIDES, f"{arch}: lintian overrides: "
            f"{sorted(overridden - LINTIAN_OVERRIDES)}")


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


def check_loop_runs(f, loop, how):
    """The example loop as installed runs: with no node word it answers
    with its usage and status 2."""
    r = run([loop], stdin=subprocess.DEVNULL)
    f.check(r.returncode == 2 and r.stderr.startswith("usage: bbs-loop"),
            f"{how}: bbs-loop ran with status {r.returncode}: {r.stderr!r}")


def check_install(f, build):
    """cmake --install into a scratch prefix installs the documents and the
    example loop, which runs from there."""
    with tempfile.TemporaryDirectory() as prefix:
        r = run(["cmake", "--install", build, "--prefix", prefix])
        if not f.check(r.returncode == 0, f"cmake --install: {r.stderr}"):
            return
        doc = os.path.join(prefix, "share", "doc", "talmo")
        f.check(os.path.isfile(os.path.join(doc, "SECURITY.md")),
                "cmake --install: no share/doc/talmo/SECURITY.md")
        check_loop_runs(f, os.path.join(doc, "examples", "bbs-loop"),
                        "cmake --install")


def check_package(f, build, source, version, arch, runner):
    """Installs into a scratch root with its own dpkg database, which knows
    arch: dpkg -i, then the program (by runner, when it is another
    architecture's), its man page and the example call from there, dpkg -r,
    and nothing may be left but dpkg's own files."""
    deb = os.path.join(build, "dist", deb_name(version, arch))
    force = [] if os.geteuid() == 0 else ["--force-not-root"]
    with tempfile.TemporaryDirectory() as root:
        admin = os.path.join(root, "var/lib/dpkg")
        for folder in ["updates", "info"]:
            os.makedirs(os.path.join(admin, folder))
        open(os.path.join(admin, "status"), "w").close()
        dpkg = ["dpkg", f"--root={root}", "--force-script-chrootless"] + force
        if runner:
            r = run(dpkg + ["--add-architecture", arch])
            f.check(r.returncode == 0, f"dpkg --add-architecture: {r.stderr}")
        r = run(dpkg + ["-i", deb])
        if not f.check(r.returncode == 0, f"dpkg -i: {r.stderr}"):
            return
        talmo = ([runner] if runner else []) + [
            os.path.join(root, "usr/bin/talmo")]
        r = run(talmo + ["--version"])
        f.check(r.stdout == f"talmo {version}\n" and r.returncode == 0,
                f"talmo --version: {r.stdout!r} {r.returncode}")
        r = run(["man", "-M", os.path.join(root, "usr/share/man"), "-w", "talmo"])
        f.check(r.stdout.strip() == os.path.join(root, "usr/share/man/man1/talmo.1.gz"),
                f"man -w talmo: {r.stdout!r} {r.stderr!r}")
        with tempfile.TemporaryDirectory() as work:
            os.mkdir(os.path.join(work, "wc"))
            shutil.copy(os.path.join(source, "examples/dobbs.bat"), work)
            r = run(talmo + [os.path.join(work, "wc"), "fdsw", "3", "2"], cwd=work,
                    stdin=subprocess.DEVNULL, start_new_session=True)
            with open(os.path.join(source, "tests/e2e/golden/DOWC2.BAT"), "rb") as g:
                want = g.read()
            batch = os.path.join(work, "wc", "DOWC2.BAT")
            got = open(batch, "rb").read() if os.path.exists(batch) else None
            f.check(r.returncode == 0 and got == want,
                    f"the example run: status {r.returncode}, {got!r}")
        with open(os.path.join(root, "usr/share/talmo/TALMO.COM"), "rb") as a, \
                open(os.path.join(build, "TALMO.COM"), "rb") as b:
            f.check(a.read() == b.read(), "the installed TALMO.COM")
        check_loop_runs(f, os.path.join(
            root, "usr/share/doc/talmo/examples/bbs-loop"), "dpkg -i")
        # Every file the man page names under /usr/share is installed.
        with open(os.path.join(source, "docs", "talmo.1"),
                  encoding="utf-8") as man:
            named = set(re.findall(r"/usr/share/[\w/.-]*\w", man.read()))
        for path in sorted(named):
            f.check(os.path.exists(root + path),
                    f"the man page names {path}, which dpkg -i did not put in")
        r = run(dpkg + ["-r", "talmo"])
        f.check(r.returncode == 0, f"dpkg -r: {r.stderr}")
        left = []
        for top, dirs, names in os.walk(root):
            rel = os.path.relpath(top, root)
            if rel == "var" or rel.startswith("var/lib"):
                continue
            left += [os.path.join(rel, n) for n in names]
            left += [os.path.join(rel, d) for d in dirs if d != "var"]
        f.check(left == [], f"left after dpkg -r: {sorted(left)}")
        r = run(["dpkg", f"--root={root}", "-s", "talmo"])
        f.check("install ok installed" not in r.stdout, "still known to dpkg")


def check_reproducible(f, build, source):
    """A second tree of the same sources, with a different umask and path,
    builds the dist target; every archive must equal the first tree's."""
    with tempfile.TemporaryDirectory() as other:
        tree = os.path.join(other, "second-build")
        env = dict(os.environ)
        for cmd in (["cmake", "-S", source, "-B", tree, "-G", "Ninja",
                     "-DCMAKE_BUILD_TYPE=Release", "-DTALMO_TESTS=OFF"],
                    ["sh", "-c", 'umask 002 && exec "$@"', "sh", "cmake",
                     "--build", tree, "-j", "2", "--target", "dist"]):
            r = run(cmd, env=env)
            if not f.check(r.returncode == 0, f"{cmd}: {r.stdout[-2000:]}{r.stderr}"):
                return
        first = sorted(os.listdir(os.path.join(build, "dist")))
        second = sorted(os.listdir(os.path.join(tree, "dist")))
        f.check(first == second, f"archives {first} and {second}")
        for name in first:
            with open(os.path.join(build, "dist", name), "rb") as a, \
                    open(os.path.join(tree, "dist", name), "rb") as b:
                f.check(a.read() == b.read(), f"{name} differs between builds")
        print("archives compared:", " ".join(first))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("check", choices=["contents", "package", "reproducible"])
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--version", required=True)
    ap.add_argument("--dos-zip", required=True)
    ap.add_argument("--win-zip", required=True)
    ap.add_argument("--deb", action="append", default=[],
                    metavar="ARCH=RUNNER")
    args = ap.parse_args()
    debs = dict(d.split("=", 1) for d in args.deb)
    build, source = os.path.abspath(args.build), os.path.abspath(args.source)
    need = {"contents": ["dpkg-deb"], "package": ["dpkg", "man"],
            "reproducible": ["cmake", "ninja", "git"]}[args.check]
    missing = [t for t in need if not shutil.which(t)] + [
        deb_name(args.version, arch) for arch in debs
        if not os.path.exists(os.path.join(build, "dist",
                                           deb_name(args.version, arch)))]
    if args.check == "package" and not missing:
        machine = subprocess.run(["dpkg", "--print-architecture"], check=True,
                                 capture_output=True, text=True).stdout.strip()
        missing += [f"qemu-user for {arch}" for arch, runner in debs.items()
                    if arch != machine and not runner]
    if missing or not debs:
        print(f"skipped: missing {missing or 'the .deb'}")
        return 77
    f = Failures()
    if args.check == "contents":
        check_zip(f, build, source, args.dos_zip, args.version)
        if os.path.exists(os.path.join(build, "dist", args.win_zip)):
            check_win_zip(f, build, source, args.win_zip)
        else:
            print(f"{args.win_zip}: skipped, not built (no TALMO.EXE)")
        for arch in debs:
            check_deb(f, build, source, args.version, arch)
    elif args.check == "package":
        check_install(f, build)
        for arch, runner in debs.items():
            check_package(f, build, source, args.version, arch, runner)
    else:
        check_reproducible(f, build, source)
    for item in f.items:
        print("FAIL", item)
    print("passed" if not f.items else f"{len(f.items)} failed")
    return 1 if f.items else 0


if __name__ == "__main__":
    sys.exit(main())
