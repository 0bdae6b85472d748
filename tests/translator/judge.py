"""judge.py - the functions of judge.cc with their answers as C++ defines
them, and the records of JUDGE0.COM, which runs each through clang's code
translated for the 8086.

A record is 32 bytes, words little-endian: +0 the function's number, +2 a
and +10 b (8 bytes each, low word first), +18 the result (8 bytes).
"""

import random
import struct

RECORD = 32


def signed(value, bits):
    value &= (1 << bits) - 1
    return value - (1 << bits) if value >> (bits - 1) else value


def upper(c):
    c = signed(c, 16)
    if chr(c & 0x7F) in "aeiou" and 0 <= c < 128:
        return c - 32
    if c == ord("-"):
        return 1
    return c - 32 if ord("b") <= c <= ord("z") else c


# (number, name, argument sizes in bits, -8 for a signed char, which the
# caller passes sign-extended; result bits; the answer in Python)
FUNCTIONS = [
    (1, "Add32", (32, 32), 32, lambda a, b: a + b),
    (2, "Sub32", (32, 32), 32, lambda a, b: a - b),
    (3, "Less32", (32, 32), 16,
     lambda a, b: int(signed(a, 32) < signed(b, 32))),
    (4, "Below32", (32, 32), 16, lambda a, b: int(a < b)),
    (5, "LessEq16", (16, 16), 16,
     lambda a, b: int(signed(a, 16) <= signed(b, 16))),
    (6, "Above16", (16, 16), 16, lambda a, b: int(a > b)),
    (7, "Shr32", (32,), 32, lambda a: a >> 3),
    (8, "Sar32", (32,), 32, lambda a: signed(a, 32) >> 5),
    (9, "Shl32", (32,), 32, lambda a: a << 2),
    (10, "Widen", (-8,), 16, lambda a: signed(a, 8)),
    (11, "Swap", (16,), 16, lambda a: (a << 8 | a >> 8)),
    (12, "Mix", (16, 16), 16, lambda a, b: (a ^ b) & ~(a | 0x0F0F)),
    (13, "IsNeg", (32,), 16, lambda a: int(signed(a, 32) < 0)),
    (14, "Add64", (64, 64), 64, lambda a, b: a + b),
    (15, "Less64", (64, 64), 16,
     lambda a, b: int(signed(a, 64) < signed(b, 64))),
    (16, "ByteLess", (8, 8), 16, lambda a, b: int(a < b)),
    (17, "CharLess", (-8, -8), 16,
     lambda a, b: int(signed(a, 8) < signed(b, 8))),
    (18, "Mul32", (32, 32), 32, lambda a, b: a * b),
    (19, "Div32", (32, 32), 32, lambda a, b: a // b if b else 0),
    (20, "Mul64", (64, 64), 64, lambda a, b: a * b),
    (21, "Upper", (16,), 16, upper),
]
EDGES = [0, 1, 2, 31, 32, 0x2D, 0x61, 0x7A, 0x7F, 0x80, 0xFF, 0x7FFF,
         0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
         1 << 63, (1 << 64) - 1]


def values(rng, sizes):
    """Arguments at the given sizes: edge values and random ones."""
    out = []
    for bits in sizes:
        mask = (1 << abs(bits)) - 1
        out.append(rng.choice(EDGES + [rng.getrandbits(abs(bits))] * 4)
                   & mask)
    return out


def records(seed=86, count=60):
    """count records for each function, from a fixed seed."""
    rng = random.Random(seed)
    out = []
    for number, _, sizes, _, _ in FUNCTIONS:
        for _ in range(count):
            args = values(rng, sizes) + [0]
            out.append(struct.pack("<HQQQ", number, args[0], args[1], 0)
                       .ljust(RECORD, b"\0"))
    return out


def answer(rec):
    number, a, b = struct.unpack_from("<HQQ", rec)
    for n, _, sizes, bits, fn in FUNCTIONS:
        if n == number:
            args = [a, b][:len(sizes)]
            return fn(*args) & ((1 << bits) - 1)
    raise ValueError(f"no function {number}")


def describe(rec):
    number, a, b = struct.unpack_from("<HQQ", rec)
    name, sizes = next((f[1], f[2]) for f in FUNCTIONS if f[0] == number)
    return f"{name}({', '.join(hex(v) for v in [a, b][:len(sizes)])})"


def compare(rec, got):
    """The differences of a record run on the 8086 from its answer."""
    want = answer(rec)
    result = struct.unpack_from("<Q", got, 18)[0]
    errors = []
    if result != want:
        errors.append(f"result {result:#x}, wanted {want:#x}")
    if got[:18] != rec[:18]:
        errors.append("the arguments were changed")
    return errors
