"""library.py - the records that library.s runs through the runtime's
routines, and their results worked out exactly in Python.

A record is 64 bytes, words little-endian:
  +0  the routine: 1 mpyi, 2 mpyl, 3 mpyll, 4 divul, 5 remul, 6 memset,
      7 memcpy, 8 memmove
  +2  a (8 bytes), +10 b (8 bytes): the operands, low word first
      (for the memory routines: +2 the destination's offset in the
      buffer, +4 the source's, +6 the length, +8 memset's fill value)
  +18 the result (8 bytes; for the memory routines the pointer returned,
      as an offset in the buffer)
  +26 the check word: bit n set when R(4+n) was not kept
  +32 the buffer of the memory routines (32 bytes)
"""

import random
import struct

RECORD = 64
BUFFER = 32
MPYI, MPYL, MPYLL, DIVUL, REMUL, MEMSET, MEMCPY, MEMMOVE = range(1, 9)
NAMES = {MPYI: "mpyi", MPYL: "mpyl", MPYLL: "mpyll", DIVUL: "divul",
         REMUL: "remul", MEMSET: "memset", MEMCPY: "memcpy",
         MEMMOVE: "memmove"}
BITS = {MPYI: 16, MPYL: 32, MPYLL: 64, DIVUL: 32, REMUL: 32}


def edges(bits):
    """The values where carries and signs turn, up to bits wide."""
    found = {0, 1, 2, 3, 10}
    for k in (8, 15, 16, 31, 32, 63, 64):
        if k <= bits:
            found |= {(1 << k) - 1, 1 << k if k < bits else 0,
                      (1 << k) + 1 if k < bits else 1}
    found |= {(1 << (bits - 1)) - 1, 1 << (bits - 1), (1 << (bits - 1)) + 1}
    return sorted(v & ((1 << bits) - 1) for v in found)


def record(op, a=0, b=0, buffer=b""):
    head = struct.pack("<HQQ", op, a, b)
    return head.ljust(BUFFER, b"\0") + buffer.ljust(BUFFER, b"\0")


def arithmetic(rng, op, count):
    """Every pair of edge values, then random ones of every width, for a
    routine of the given width; no divisor is 0."""
    bits = BITS[op]
    values = edges(bits)
    pairs = [(a, b) for a in values for b in values]
    rng.shuffle(pairs)
    pairs = pairs[:count // 2]
    while len(pairs) < count:
        width_a, width_b = rng.randint(1, bits), rng.randint(1, bits)
        pairs.append((rng.getrandbits(width_a), rng.getrandbits(width_b)))
    if op in (DIVUL, REMUL):
        pairs = [(a, b or 1) for a, b in pairs]
    return [record(op, a, b) for a, b in pairs]


def memory(rng, op, count):
    """Moves and fills at every offset and length that fits the buffer,
    overlapping both ways for memmove."""
    out = []
    for _ in range(count):
        pattern = bytes(rng.getrandbits(8) for _ in range(BUFFER))
        n = rng.choice([0, 1, 2, 3, rng.randint(0, BUFFER)])
        dst = rng.randint(0, BUFFER - n)
        if op == MEMCPY:
            # Apart: memcpy's operands never overlap.
            spots = [s for s in range(BUFFER - n + 1)
                     if s + n <= dst or dst + n <= s]
            src = rng.choice(spots) if spots else dst
        elif op == MEMMOVE and 1 < n < BUFFER and rng.random() < 0.7:
            # Overlapping, the source above the destination or below it.
            delta = rng.randint(1, min(n - 1, BUFFER - n))
            dst = rng.randint(0, BUFFER - n - delta)
            src = dst + delta
            if rng.random() < 0.5:
                dst, src = src, dst
        else:
            src = rng.randint(0, BUFFER - n)
        fill = rng.getrandbits(16)
        head = struct.pack("<HHHHH", op, dst, src, n, fill)
        out.append(head.ljust(BUFFER, b"\0") + pattern)
    return out


def records(seed=430):
    """The records of one run: thousands, from a fixed seed."""
    rng = random.Random(seed)
    out = []
    for op, count in ((MPYI, 600), (MPYL, 800), (MPYLL, 800), (DIVUL, 800),
                      (REMUL, 800)):
        out += arithmetic(rng, op, count)
    out += memory(rng, MEMSET, 250) + memory(rng, MEMCPY, 250)
    out += memory(rng, MEMMOVE, 400)
    return out


def result(rec):
    """The record as library.s leaves it after the routine ran right."""
    op = struct.unpack_from("<H", rec)[0]
    out = bytearray(rec)
    if op in BITS:
        a, b = struct.unpack_from("<QQ", rec, 2)
        bits = BITS[op]
        mask = (1 << bits) - 1
        a, b = a & mask, b & mask
        value = {MPYI: a * b, MPYL: a * b, MPYLL: a * b,
                 DIVUL: a // b if b else 0, REMUL: a % b if b else 0}[op]
        # The words past the result are the registers as the call left
        # them: only the result's own words count.
        struct.pack_into("<Q", out, 18, value & mask)
    else:
        dst, src, n, fill = struct.unpack_from("<HHHH", rec, 2)
        buf = bytearray(rec[BUFFER:])
        if op == MEMSET:
            buf[dst:dst + n] = bytes([fill & 0xFF]) * n
        else:
            buf[dst:dst + n] = bytes(buf[src:src + n])
        out[BUFFER:] = buf
        struct.pack_into("<QH", out, 18, dst, 0)
    return bytes(out)


def compare(rec, got):
    """The differences of a record run on the 8086 from the right result,
    as text, or [] when none."""
    want = result(rec)
    op = struct.unpack_from("<H", rec)[0]
    errors = []
    words = max(BITS.get(op, 16) // 16, 1)
    if got[18:18 + 2 * words] != want[18:18 + 2 * words]:
        errors.append(f"result {got[18:18 + 2 * words][::-1].hex()}, "
                      f"wanted {want[18:18 + 2 * words][::-1].hex()}")
    kept = struct.unpack_from("<H", got, 26)[0]
    if kept:
        lost = [f"R{4 + n}" for n in range(7) if kept >> n & 1]
        errors.append("not kept: " + " ".join(lost) if kept < 128 else
                      f"check word {kept:#x}")
    if got[BUFFER:] != want[BUFFER:]:
        errors.append(f"buffer {got[BUFFER:].hex()}, "
                      f"wanted {want[BUFFER:].hex()}")
    if got[:18] != rec[:18]:
        errors.append("the operands were changed")
    return errors


def describe(rec):
    op = struct.unpack_from("<H", rec)[0]
    if op in BITS:
        a, b = struct.unpack_from("<QQ", rec, 2)
        return f"{NAMES.get(op, op)} {a:#x} {b:#x}"
    dst, src, n, fill = struct.unpack_from("<HHHH", rec, 2)
    return f"{NAMES.get(op, op)} dst={dst} src={src} n={n} fill={fill:#x}"
