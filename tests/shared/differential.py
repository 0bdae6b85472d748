"""differential.py - the drop files and command words that the DOS and the
Windows tests run on their own build and on the POSIX build alike: status,
files, console and standard output must agree byte for byte. Each harness
adds the cases that only its platform can take.

cases(folder, drop) gives (name, words, files) for a launch-batch folder
named folder and a drop file named drop; files maps a name ("/" between
folders) to its bytes, or to None for a folder. generated(folder, drop)
gives hundreds more, in the same form: rate words at the limits of the
builds' arithmetic, and drop-file lines drawn from a fixed seed.
"""

import random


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


# Rate words where a build's arithmetic shows: 16-, 32- and 64-bit limits,
# the exponent cap, the largest magnitudes, based words near 2^15 and 2^16,
# signs, points and long digit strings. Each goes through rate mode 3.
def _edge_rates():
    rates = []
    for v in (2 ** 15, 2 ** 16, 2 ** 31, 2 ** 32, 2 ** 63, 2 ** 64):
        rates += [str(v - 1), str(v), str(v + 1)]
    rates += ["19200", "19201", "19199", "7200", "12000", "16800", "0",
              "+19201", "-19201", "-0", "+", "-", ".", "..", "+.", "-.5",
              "19200.", "19200.0000000000000000001", ".19201E5", "1.92E4",
              "1.9200000000000000001E4", "192E2", "192D2", "192e2", "1.2.3",
              "0.0", "000019201", "19201bps", "19,201", "192 00"]
    for e in ("9998", "9999", "10000", "65535", "65536", "99999",
              "4294967296", "9" * 40):
        rates += ["1E" + e, "1E-" + e, "1E+" + e, "-1E" + e]
    rates += ["1E4931", "1E4932", "1E4933", "9.9E4931", "1E-4932",
              "0.00001E4937", "19201E-9999", "1E", "1E+", "1E-", "E5", ".E5"]
    for word, base in (("H", 16), ("O", 8), ("Q", 8), ("B", 2), ("", 8)):
        digits = {16: "%X", 8: "%o", 2: None}[base]
        for v in (1, 19200, 19201, 2 ** 15 - 1, 2 ** 15, 2 ** 15 + 1,
                  2 ** 16 - 1, 2 ** 16, 2 ** 16 + 1):
            text = format(v, "b") if digits is None else digits % v
            rates.append("&" + word + text)
    rates += ["&", "&H", "&HG", "&h4b01", "&o17", "&b101", "&19", "&X1",
              "&H00000000004B01", "&HFFFFFFFF"]
    for n in (18, 19, 20, 40, 100, 1000, 5000):
        rates += ["1" * n, "0" * n + "19201", "19200." + "0" * n + "1",
                  "1" * n + "E-" + str(n - 5), "." + "0" * n + "1E" + str(n)]
    rates += ["1" * 5000 + "E9999", "1" * 5000 + "E-9999",
              "." + "0" * 5000 + "1E-9999", "." + "0" * 5000 + "1E9999"]
    # Digits and exponent together pass 32,767 places either way.
    rates += ["1" * 32740 + "E9999", "." + "0" * 32735 + "1E-9999",
              "1" * 32740 + "E-9999", "." + "0" * 32735 + "1E9999"]
    return rates


def _random_rate(rng):
    pick = rng.random()
    if pick < 0.3:  # a number near a limit, written some way
        v = rng.choice([2 ** 15, 2 ** 16, 2 ** 31, 2 ** 32, 19200]) + \
            rng.randint(-3, 3)
        return rng.choice(["%d", "%d.5", "%dE0", "%d.0E-1", "+%d"]) % v
    if pick < 0.5:  # a based word
        return "&" + rng.choice("HhOoBb") + "".join(
            rng.choice("0123456789ABCDEFabcdefZ") for _ in
            range(rng.randint(0, 20)))
    alphabet = "0123456789" * 4 + "+-..EeDd&Hb x"
    return "".join(rng.choice(alphabet) for _ in range(rng.randint(1, 30)))


MARKERS = ["/ARQ", "/NONE", "/None", "/", "/none", "", "/V42BIS"]
# A mailer that is none beeps for half a second: the fixed cases have it.
MAILERS = ["fdsw", "FDNC", "im", "FdMl"]


def generated(folder, drop, count=300, seed=1994):
    """(name, words, files) for the edge rate words, each with rate mode 3,
    then count drop-file lines drawn at random (always the same ones):
    mailer, rate mode, node, word layout, markers and line ends varied.
    drop is the drop file's name, in the case the platform names it; the
    FDML cases name dobbs<node>.bat in the same case."""
    rng = random.Random(seed)
    base, dot, ext = drop.rpartition(".")
    out = []
    for i, rate in enumerate(_edge_rates()):
        words = [folder, "fdsw", "3"]
        line = f"1 {rate} x 2 y {rng.choice(MARKERS)}\r\n".encode()
        if len(line) > 30000:  # the rate alone, within a text's 32,750
            words, line = [folder, "fdnc", "3"], f"1 {rate}".encode()
        out.append((f"rate-{i}", words, {drop: line, folder: None}))
    for i in range(count):
        mailer = rng.choice(MAILERS)
        node = rng.choice(["", "", "2", "12"])
        words = [folder, mailer, rng.choice(["3", "3", "3", "4", "03"])]
        words += [node] if node else []
        gap = rng.choice([" ", " ", " ", "  ", "   "])
        fields = [rng.choice(["1", "0", "COM2", ""]), _random_rate(rng),
                  rng.choice(["x", "38400", ""]),
                  rng.choice(["2", "12", "", "N" * rng.randint(1, 90),
                              "\x84\x94", "2\t"])]
        fields += rng.sample(MARKERS, rng.randint(0, 3))
        line = (rng.choice(["", " ", "\t"]) + gap.join(fields)).encode(
            "latin-1")
        line += rng.choice([b"\r\n", b"\r\n", b"\r", b"\n", b"", b"\x1a"])
        line += rng.choice([b"", b"next line\r\n"])
        name = drop
        if mailer.upper() == "FDML":
            name = f"{base}{node}{dot}{ext}"
        out.append((f"line-{i}", words, {name: line, folder: None}))
    return out
