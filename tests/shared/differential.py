"""differential.py - the drop files and command words that the DOS and the
Windows tests run on their own build and on the POSIX build alike: status,
files, console and standard output must agree byte for byte. Each harness
adds the cases that only its platform can take.

cases(folder, drop) gives (name, words, files) for a launch-batch folder
named folder and a drop file named drop; files maps a name ("/" between
folders) to its bytes, or to None for a folder.
"""


def cases(folder, drop):
    def dropped(line):
        return {drop: line, folder: None}

    return [
        ("cr-only", [folder, "fdsw", "3", "1"],
         dropped(b"1 28800 x 1 y /ARQ\rnext")),
        ("lf-only", [folder, "fdsw", "3"], dropped(b"1 2400 x 1 y /NONE\nz 1\n")),
        ("no-line-end", [folder, "fdnc", "3"], dropped(b"1 12000 x 4 /X")),
        ("eof-mid-line", [folder, "fdnc", "3"],
         dropped(b"1 12000 x 4\x1a /X\r\n")),
        ("crlf-on-boundary", [folder, "fdnc", "3"],
         dropped(b"1 7200 x " + b"4" * 117 + b" A\r\nB C D E F\r\n")),
        ("spaces-and-tabs", [folder, "FDSW", "3"],
         dropped(b"   1   16800  x\t 2   y   /ARQ   \r\n")),
        ("code-page-bytes", [folder, "fdsw", "4"],
         dropped(b"1 9600 x \x84\x81\x94\xdb y /ARQ\r\n")),
        ("old-batch-kept-on-stop", [folder, "fdsw", "3"],
         {drop: b"1 96>00 x 2 y z\r\n", folder + "/DOWC.BAT": b"old\r\n"}),
        ("sub-folder", [folder + "\\IN", "fdml", "3", "12"],
         {"DOBBS12.BAT": b"1 21600 x 12 y /ARQ\r\n", folder + "/IN": None}),
        ("more-words", [folder, "FDNC", "3", "2", "more", "words"],
         dropped(b"1 12000 x 2 /ARQ z\r\n")),
        ("rate-missing", [folder, "fdsw", "3"], dropped(b"1\r\n")),
    ]
