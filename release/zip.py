#!/usr/bin/env python3
"""zip.py - writes one release zip of TALMO, byte for byte the same on every
build of the same commit: the entries in the order given, every time stamp
the commit's (SOURCE_DATE_EPOCH), no owner, no extra fields.

    zip.py --out FILE --version V [--dos] ENTRY...

An ENTRY is NAME=PATH, stored as it is, or text:NAME=PATH, a text file of
the repository (UTF-8, LF) stored with CR LF line ends, @VERSION@ and
@DATE@ (the commit's date, YYYY-MM-DD) filled in, and no line over 79
columns. With --dos every name is checked to be an upper-case 8.3 name,
and text is stored in code page 437. A NAME ending in "/" is a folder.
"""

import argparse
import os
import sys
import time
import zipfile

DOS_CHARS = set("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-!#$%&'()@^{}~")
ZIP_EPOCH = 315532800  # 1980-01-01, the first time a zip entry can hold


def dos_name_error(name):
    for part in name.rstrip("/").split("/"):
        base, dot, ext = part.partition(".")
        if not (1 <= len(base) <= 8 and len(ext) <= 3 and "." not in ext
                and set(base + ext) <= DOS_CHARS and (ext or not dot)):
            return f"{name}: '{part}' is not an upper-case 8.3 name"
    return None


def text_bytes(path, encoding, fill):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    out = []
    for number, line in enumerate(lines, 1):
        for key, value in fill.items():
            line = line.replace(key, value)
        if len(line) > 79:
            sys.exit(f"{path}:{number}: {len(line)} columns, at most 79")
        out.append(line.encode(encoding) + b"\r\n")
    return b"".join(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--version", required=True)
    ap.add_argument("--dos", action="store_true")
    ap.add_argument("entries", nargs="+")
    args = ap.parse_args()
    epoch = max(int(os.environ["SOURCE_DATE_EPOCH"]), ZIP_EPOCH)
    stamp = time.gmtime(epoch)
    fill = {"@VERSION@": args.version,
            "@DATE@": time.strftime("%Y-%m-%d", stamp)}
    encoding = "cp437" if args.dos else "utf-8"

    entries = []
    for entry in args.entries:
        text = entry.startswith("text:")
        name, _, path = entry[5 if text else 0:].partition("=")
        if args.dos and dos_name_error(name):
            sys.exit(dos_name_error(name))
        if name.endswith("/"):
            data = b""
        elif text:
            data = text_bytes(path, encoding, fill)
        else:
            with open(path, "rb") as f:
                data = f.read()
        entries.append((name, data))

    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    partial = args.out + ".part"
    with zipfile.ZipFile(partial, "w") as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=stamp[:6])
            info.create_system = 0  # MS-DOS: attributes are DOS attributes
            info.external_attr = 0x10 if name.endswith("/") else 0x20
            info.compress_type = (zipfile.ZIP_STORED if name.endswith("/")
                                  else zipfile.ZIP_DEFLATED)
            z.writestr(info, data, compresslevel=9)
    os.replace(partial, args.out)
    print(f"{args.out}: {len(entries)} entries")


if __name__ == "__main__":
    main()
