#!/usr/bin/env python3
"""runtime_test - the block routines of TALMO.COM's 8086 code, run on the
8086 model (tools/count8086) against a model of each: memcmp, memchr and
memmove of runtime.asm, UpperName of dos.asm; and calls.py, which picks
the routines that a program holds.

Usage: runtime_test.py
Needs nasm, which assembles them with a small caller for each case.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
DOS = os.path.join(HERE, "..", "..", "src", "platform", "dos")
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "count8086"))
import count8086  # noqa: E402

A, B = 0x1000, 0x1400  # where a case's operands lie


def routine(path, label):
    """The lines of one routine of an .asm file: from its label to the
    blank line or the %endif after it."""
    with open(path) as f:
        text = f.read()
    match = re.search(r"^%s:\n(?:(?!%%endif).+\n)+" % label, text, re.M)
    if match is None:
        raise ValueError(f"{path}: no routine {label}")
    return match.group(0)


def call(scratch, label, path, a, b, args):
    """The machine after BX, CX, DI = args and a call of label, with the
    bytes a at A and b at B."""
    source = ("cpu 8086\norg 100h\n"
              f"mov bx, {args[0]}\nmov cx, {args[1]}\nmov di, {args[2]}\n"
              f"mov si, 5A5Ah\ncall {label}\njmp stop\n"
              + routine(path, label) + "stop:\n")
    asm = os.path.join(scratch, "case.asm")
    com = os.path.join(scratch, "CASE.COM")
    with open(asm, "w") as f:
        f.write(source)
    subprocess.run(["nasm", "-f", "bin", "-o", com, asm], check=True)
    with open(com, "rb") as f:
        image = f.read()
    m = count8086.Machine()
    base = count8086.PSP_SEGMENT << 4
    m.mem[base + 0x100:base + 0x100 + len(image)] = image
    m.mem[base + A:base + A + len(a)] = a
    m.mem[base + B:base + B + len(b)] = b
    m.s = [count8086.PSP_SEGMENT] * 4
    m.ip, m.r[count8086.SP] = 0x100, 0xFFFE
    for _ in range(10000):
        if m.ip == 0x100 + len(image):
            break
        m.step()
    else:
        raise AssertionError(f"{label} did not return")
    return m, base


class Routines(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="runtime-")

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def check_kept(self, m):
        self.assertEqual(m.r[count8086.SI], 0x5A5A)  # kept, as promised
        self.assertEqual(m.r[count8086.SP], 0xFFFE)

    def test_memcmp_gives_the_first_difference(self):
        runtime = os.path.join(DOS, "runtime.asm")
        cases = [(b"", b""), (b"a", b"a"), (b"ab", b"ab"), (b"abc", b"abc"),
                 (b"a", b"b"), (b"b", b"a"), (b"ab", b"ac"), (b"ab", b"bb"),
                 (b"abcde", b"abcdf"), (b"abcd", b"abce"),
                 (b"abcd", b"abxy"), (b"\x01\xff", b"\x01\x00"),
                 (b"x" * 100 + b"\x80", b"x" * 100 + b"\x7f")]
        for a, b in cases:
            with self.subTest(a=a, b=b):
                m, _ = call(self.scratch, "memcmp", runtime, a, b,
                            (A, B, len(a)))
                first = next((x - y for x, y in zip(a, b) if x != y), 0)
                self.assertEqual(m.r[count8086.BX], first & 0xFFFF)
                self.check_kept(m)

    def test_memmove_copies_overlapping_or_not(self):
        runtime = os.path.join(DOS, "runtime.asm")
        block = bytes(range(1, 41))
        # (dest, src, n) as offsets into one block at A.
        for dest, src, n in [(20, 0, 0), (20, 0, 1), (20, 0, 7), (20, 0, 8),
                             (1, 0, 9), (0, 1, 9), (3, 0, 10), (0, 3, 11),
                             (5, 5, 6), (0, 20, 20), (21, 2, 19)]:
            with self.subTest(dest=dest, src=src, n=n):
                m, base = call(self.scratch, "memmove", runtime, block, b"",
                               (A + dest, A + src, n))
                want = bytearray(block)
                want[dest:dest + n] = block[src:src + n]
                got = bytes(m.mem[base + A:base + A + len(block)])
                self.assertEqual(got, bytes(want))
                self.assertEqual(m.r[count8086.BX], A + dest)
                self.assertEqual(m.f[count8086.DF], 0)
                self.check_kept(m)

    def test_memchr_finds_the_first_byte_or_none(self):
        runtime = os.path.join(DOS, "runtime.asm")
        cases = [(b"", 32), (b" ", 32), (b"ab c d", 32), (b"abcd", 32),
                 (b"abc ", 32), (b"\xff\x80", 0x80)]
        for s, byte in cases:
            with self.subTest(s=s, byte=byte):
                m, _ = call(self.scratch, "memchr", runtime, s, b"",
                            (A, byte, len(s)))
                at = s.find(bytes([byte]))
                self.assertEqual(m.r[count8086.BX], 0 if at < 0 else A + at)
                self.check_kept(m)

    def test_upper_name_upper_cases_only_a_to_z_and_ends_in_zero(self):
        dos = os.path.join(DOS, "dos.asm")
        for name in [b"", b"a", b"az`{AZ@[", b"wc\\dowc2.bat",
                     b"\x81\xe1x"]:
            with self.subTest(name=name):
                m, base = call(self.scratch, "UpperName", dos, name,
                               b"\xee" * 32, (B, A, len(name)))
                want = bytes(c - 32 if 97 <= c <= 122 else c
                             for c in name) + b"\0\xee"
                got = bytes(m.mem[base + B:base + B + len(want)])
                self.assertEqual(got, want)
                self.check_kept(m)


class Calls(unittest.TestCase):
    def test_a_routine_is_kept_where_a_source_or_a_kept_one_names_it(self):
        scratch = tempfile.mkdtemp(prefix="calls-")
        self.addCleanup(shutil.rmtree, scratch)
        paths = {}
        for name, text in [
                ("lib.asm", "%if calls(one)\none:\n call four\n.local:\n"
                            " ret\n%endif\n%if calls(two)\ntwo:\n ret\n"
                            "three:\n ret\nfour:\n ret\n"),
                ("a.s", "\tcall\t#one ; two\n\tmov\t&three, r12\n"),
                ("b.asm", " mov bx, 1 ; one two three\n")]:
            paths[name] = os.path.join(scratch, name)
            with open(paths[name], "w") as f:
                f.write(text)
        out = os.path.join(scratch, "out.inc")
        subprocess.run([sys.executable, os.path.join(DOS, "calls.py"),
                        "-o", out, "--routines", paths["lib.asm"], "--",
                        paths["a.s"], paths["b.asm"]], check=True)
        with open(out) as f:
            self.assertEqual(f.read().splitlines(), [
                "%define COM_CALLS", "%define COM_CALLS_four 1",
                "%define COM_CALLS_one 1", "%define COM_CALLS_three 1",
                "%define COM_CALLS_two 0"])


if __name__ == "__main__":
    unittest.main()
