#!/usr/bin/env python3
"""model_test.py - the MSP430 model against answers worked out by hand
from the family guide's instruction descriptions: the model judges the
translated code, so it must be right first."""

import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import judge  # noqa: E402
import library  # noqa: E402
from msp430 import STACK_TOP, Machine, ModelError, Program  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
CLANG_FLAGS = ["--target=msp430", "-Oz", "-ffreestanding", "-fno-exceptions",
               "-fno-rtti", "-nostdinc++", "-std=c++17", "-fno-jump-tables",
               "-S"]


def run(body, data="", regs=None, externals=None):
    """Runs body as the function f with the registers regs set first;
    gives the machine."""
    text = "\t.text\nf:\n" + body + "\n\tret\n\t.data\n" + data
    m = Machine(Program(text), externals)
    entry = m.program.labels["f"]
    m.regs[1] = STACK_TOP
    m.push(0xFFFE)
    m.regs[0] = entry
    for n, value in (regs or {}).items():
        m.regs[n] = value
    while m.regs[0] != 0xFFFE:
        m.step()
    return m


def flags(m):
    return "".join(f if m.flags[f] else ("?" if m.flags[f] is None else "-")
                   for f in "CZNV")


class Flags(unittest.TestCase):
    # (instructions, registers in, wanted r12, wanted flags as CZNV with -
    # for clear and ? for unknown)
    CASES = [
        # cmp computes dst - src; C is set when no borrow.
        ("cmp #1, r12", {12: 0}, 0, "--N-"),
        ("cmp #1, r12", {12: 1}, 1, "CZ--"),
        ("cmp #1, r12", {12: 2}, 2, "C---"),
        ("cmp r13, r12", {12: 0x7FFF, 13: 0x8000}, 0x7FFF, "--NV"),
        ("cmp r13, r12", {12: 0x8000, 13: 1}, 0x8000, "C--V"),
        ("cmp.b #1, r12", {12: 0x0100}, 0x0100, "--N-"),
        ("sub #1, r12", {12: 0}, 0xFFFF, "--N-"),
        ("sub r13, r12", {12: 5, 13: 5}, 0, "CZ--"),
        ("add #1, r12", {12: 0x7FFF}, 0x8000, "--NV"),
        ("add #1, r12", {12: 0xFFFF}, 0, "CZ--"),
        ("add r12, r12", {12: 0x8000}, 0, "CZ-V"),
        ("add.b #1, r12", {12: 0x12FF}, 0, "CZ--"),
        ("add.b #0x40, r12", {12: 0x0040}, 0x80, "--NV"),
        # and and bit: C is NOT Z, V is clear.
        ("bit #4, r12", {12: 4}, 4, "C---"),
        ("bit #4, r12", {12: 3}, 3, "-Z--"),
        ("and #0x8001, r12", {12: 0xFFFF}, 0x8001, "C-N-"),
        ("bit.b #0x80, r12", {12: 0x8000}, 0x8000, "-Z--"),
        # xor: C is NOT Z, V when both operands are negative.
        ("xor r13, r12", {12: 0x8001, 13: 0x8001}, 0, "-Z-V"),
        ("xor r13, r12", {12: 0x8000, 13: 1}, 0x8001, "C-N-"),
        ("inv r12", {12: 0xFFFF}, 0, "-Z-V"),
        ("inv.b r12", {12: 0x0001}, 0xFE, "C-N-"),
        # tst is cmp #0: C always set.
        ("tst r12", {12: 0}, 0, "CZ--"),
        ("tst r12", {12: 0x8000}, 0x8000, "C-N-"),
        ("tst.b r12", {12: 0x0180}, 0x0180, "C-N-"),
        # rra keeps the sign, C takes the low bit, V clear.
        ("rra r12", {12: 0x8001}, 0xC000, "C-N-"),
        ("rra.b r12", {12: 0x0181}, 0xC0, "C-N-"),
        ("rra r12", {12: 1}, 0, "CZ--"),
        # rrc: the old C into the top bit; V unknown (the guides differ).
        ("setc\n\trrc r12", {12: 2}, 0x8001, "--N?"),
        ("clrc\n\trrc r12", {12: 3}, 1, "C--?"),
        ("setc\n\trrc.b r12", {12: 0x0100}, 0x80, "--N?"),
        # sxt: C is NOT Z, V clear.
        ("sxt r12", {12: 0x0080}, 0xFF80, "C-N-"),
        ("sxt r12", {12: 0x7F00}, 0, "-Z--"),
        ("sxt r12", {12: 0x017F}, 0x007F, "C---"),
        # swpb, mov, bic and bis set nothing.
        ("swpb r12", {12: 0x1234}, 0x3412, "????"),
        ("clrc\n\tbis #0x8000, r12\n\tbic #1, r12", {12: 1}, 0x8000, "-???"),
        ("inc r12", {12: 0x7FFF}, 0x8000, "--NV"),
        ("incd r12", {12: 0xFFFE}, 0, "CZ--"),
        ("dec r12", {12: 0}, 0xFFFF, "--N-"),
        ("decd r12", {12: 0x8001}, 0x7FFF, "C--V"),
        ("rla r12", {12: 0x4000}, 0x8000, "--NV"),
        # addc and subc take C in: a 32-bit add and subtract.
        ("add #1, r12\n\taddc #0, r13\n\tmov r13, r12", {12: 0xFFFF, 13: 7},
         8, "----"),
        ("sub #1, r12\n\tsubc #0, r13\n\tmov r13, r12", {12: 0, 13: 1},
         0, "CZ--"),
        ("sub #1, r12\n\tsubc #0, r13\n\tmov r13, r12", {12: 1, 13: 1},
         1, "C---"),
    ]

    def test_table(self):
        for body, regs, r12, wanted in self.CASES:
            with self.subTest(body=body, regs=regs):
                m = run("\t" + body, regs=regs)
                self.assertEqual(m.regs[12], r12)
                self.assertEqual(flags(m), wanted)

    def test_signed_and_unsigned_jumps(self):
        # -1 against 1: less when signed, higher when unsigned.
        body = """\tmov #0, r14
\tcmp #1, r12
\tjl .La
\tbis #1, r14
.La:
\tcmp #1, r12
\tjhs .Lb
\tbis #2, r14
.Lb:
\tcmp #1, r12
\tjn .Lc
\tbis #4, r14
.Lc:"""
        self.assertEqual(run(body, regs={12: 0xFFFF}).regs[14], 0)
        self.assertEqual(run(body, regs={12: 2}).regs[14], 1 | 4)


class Operands(unittest.TestCase):
    DATA = "t:\n\t.short 0x1122, 0x3344, 0x5566\nu:\n\t.byte 0x80, 0x7f\n"

    def test_addressing_modes(self):
        m = run("""\tmov #t, r12
\tmov.b @r12+, r13
\tmov.b @r12+, r15
\tmov @r12+, r14
\tmov 2(r12), r10
\tmov.b &u, r11
\tmov.b u+1, r9
\tadd.b #1, t+1
\tmov r14, -4(r12)""", self.DATA, {13: 0xFFFF, 11: 0xFFFF, 15: 0xFFFF})
        t = m.program.labels["t"]
        self.assertEqual(m.regs[12], t + 4)     # .b steps by one
        self.assertEqual(m.regs[13], 0x22)      # high byte cleared
        self.assertEqual(m.regs[15], 0x11)
        self.assertEqual(m.regs[14], 0x3344)
        self.assertEqual(m.regs[10], 0x7F80)
        self.assertEqual(m.regs[11], 0x80)
        self.assertEqual(m.regs[9], 0x7F)
        self.assertEqual(bytes(m.mem[t:t + 6]), bytes.fromhex("443344336655"))

    def test_long_data(self):
        # All four bytes of a .long number, as clang lays out a 32-bit
        # global; an address in one is 16 bits.
        m = run("\tmov &v+2, r12\n\tmov &v, r13\n\tmov &w+2, r14",
                "v:\n\t.long 4294967295\nw:\n\t.long v\n")
        self.assertEqual((m.regs[12], m.regs[13], m.regs[14]),
                         (0xFFFF, 0xFFFF, 0))

    def test_word_at_odd_address(self):
        with self.assertRaises(ModelError):
            run("\tmov &u+1, r12", self.DATA)

    def test_stack(self):
        m = run("""\tpush r12
\tpush #0x55
\tsub #2, r1
\tmov 2(r1), r13
\tmov r13, 0(r1)
\tpop r14
\tpop r15
\tadd #2, r1""", regs={12: 0x1234})
        self.assertEqual((m.regs[14], m.regs[15]), (0x55, 0x55))
        self.assertEqual(m.regs[1], STACK_TOP)

    def test_call_and_externals(self):
        def double(m):
            m.regs[12] = m.regs[12] * 2 & 0xFFFF
        m = run("\tcall #g\n\tcall #__twice\n\tbr #h\ng:\n\tinc r12\n\tret\n"
                "h:\n\tinc r12", regs={12: 5},
                externals={"__twice": double})
        self.assertEqual(m.regs[12], 13)

    def test_stored_sr_keeps_known_flags(self):
        m = run("\tsetc\n\trrc r12\n\tmov r2, &s", "s:\n\t.short 0\n",
                {12: 1})
        address = m.program.labels["s"]
        self.assertEqual(m.sr_masks[address], 0x0007)
        self.assertEqual(m.read(address, False), 0x0005)   # C N


class Refusals(unittest.TestCase):
    CASES = [
        ("\tdadd r12, r13", "instruction dadd"),
        ("\tmov #1, @r12", "ind destination"),
        ("\tsxt.b r12", "sxt.b"),
        ("\tjeq .La", "Z read while unknown"),
        ("\taddc #0, r12", "C read while unknown"),
        ("\tmov r2, r12", "R2 read while C is unknown"),
        ("\tsetc\n\trrc r12\n\tjl .La", "V read while unknown"),
        ("\tmov #1, r3", "constant generator"),
        ("\tmov &nowhere, r12", "undefined nowhere"),
        ("\t.quad 1", ".quad in .text"),
    ]

    def test_table(self):
        for body, reason in self.CASES:
            with self.subTest(body=body):
                with self.assertRaises(ModelError) as caught:
                    run(body + "\n.La:")
                self.assertIn(reason, str(caught.exception))


signed = judge.signed


class Clang(unittest.TestCase):
    """The model runs clang's own code for judge.cc to the answers that
    C++ defines: clang's flag idioms (R2 read as data, cmp chains, rrc
    after clrc) mean to the model what they mean to clang."""

    @classmethod
    def setUpClass(cls):
        clang = shutil.which("clang++")
        if not clang:
            raise unittest.SkipTest("no clang++")
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "judge.s")
            source = os.path.join(HERE, "judge.cc")
            subprocess.run([clang, *CLANG_FLAGS, source, "-o", out],
                           check=True)
            with open(out) as f:
                cls.program = Program(f.read())

    def call(self, name, sizes, values):
        """The result registers, R12 first, of name called with values as
        the MSP430 convention passes them."""
        m = Machine(self.program, EXTERNALS)
        free, stack = [12, 13, 14, 15], STACK_TOP
        for bits, value in zip(sizes, values):
            if bits == -8:
                value = signed(value, 8) & 0xFFFF
            words = max(abs(bits) // 16, 1)
            parts = [(value >> (16 * i)) & 0xFFFF for i in range(words)]
            if len(free) >= words:
                for part in parts:
                    m.regs[free.pop(0)] = part
            else:
                for part in parts:
                    m.write(stack, part, False)
                    stack += 2
        m.call(name)
        return m.regs[12:16]

    def test_functions(self):
        rng = random.Random(430)
        for _, name, sizes, result, answer in judge.FUNCTIONS:
            for _ in range(40):
                values = judge.values(rng, sizes)
                regs = self.call(name, sizes, values)
                got = sum(r << (16 * i) for i, r in enumerate(regs))
                got &= (1 << result) - 1
                wanted = answer(*values) & ((1 << result) - 1)
                self.assertEqual(got, wanted, f"{name}{tuple(values)}")

    def test_records(self):
        # RunCases, as the 8086 runs it, on as many records as the area
        # holds.
        m = Machine(self.program, EXTERNALS)
        records = judge.records()[::7]
        area = m.program.labels["tarea"]
        data = b"".join(records)
        m.mem[area:area + len(data)] = data
        m.write(m.program.labels["tlength"], len(data), False)
        m.call("RunCases", limit=10_000_000)
        for i, rec in enumerate(records):
            got = bytes(m.mem[area + 32 * i:area + 32 * (i + 1)])
            self.assertEqual(judge.compare(rec, got), [], judge.describe(rec))


def words(m, first, count):
    return sum(m.regs[first + i] << (16 * i) for i in range(count))


def put(m, first, count, value):
    clobber(m)
    for i in range(count):
        m.regs[first + i] = (value >> (16 * i)) & 0xFFFF


def clobber(m):
    """What a routine may change besides its result: R11 and R13-R15."""
    for n in (11, 13, 14, 15):
        m.regs[n] ^= 0xA5A5


def moved(m, fill):
    dst, src, n = m.regs[12], m.regs[13], m.regs[14]
    data = (bytes([m.regs[13] & 0xFF]) * n if fill else
            bytes(m.mem[src:src + n]))
    clobber(m)
    m.mem[dst:dst + n] = data


# The runtime's routines in Python, as the model's externals: exact
# results, the registers a routine may change changed.
EXTERNALS = {
    "__mspabi_mpyi": lambda m: put(m, 12, 1, m.regs[12] * m.regs[13]),
    "__mspabi_mpyl": lambda m: put(m, 12, 2, words(m, 12, 2) *
                                   words(m, 14, 2)),
    "__mspabi_mpyll": lambda m: put(m, 12, 4, words(m, 8, 4) *
                                    words(m, 12, 4)),
    "__mspabi_divul": lambda m: put(m, 12, 2, words(m, 12, 2) //
                                    words(m, 14, 2)),
    "__mspabi_remul": lambda m: put(m, 12, 2, words(m, 12, 2) %
                                    words(m, 14, 2)),
    "memset": lambda m: moved(m, True),
    "memcpy": lambda m: moved(m, False),
    "memmove": lambda m: moved(m, False),
}


class LibraryRecords(unittest.TestCase):
    """library.s on the model, with the routines in Python, leaves every
    record as library.py says: the records, their calls and their checks
    agree before the 8086 runs them."""

    def test_records(self):
        with open(os.path.join(HERE, "library.s")) as f:
            m = Machine(Program(f.read()), EXTERNALS)
        # As many as the area holds, from every routine.
        records = library.records()[::50]
        area = m.program.labels["tarea"]
        data = b"".join(records)
        m.mem[area:area + len(data)] = data
        m.write(m.program.labels["tlength"], len(data), False)
        m.call("RunCases", limit=10_000_000)
        for i, rec in enumerate(records):
            got = bytes(m.mem[area + 64 * i:area + 64 * (i + 1)])
            self.assertEqual(library.compare(rec, got), [],
                             library.describe(rec))

    def test_compare_sees_faults(self):
        rec = library.record(library.MPYL, 0x12345, 0x10001)
        good = library.result(rec)
        self.assertEqual(library.compare(rec, good), [])
        for at, what in ((18, "result"), (26, "not kept: R4"),
                         (40, "buffer"), (3, "operands")):
            bad = bytearray(good)
            bad[at] ^= 1
            self.assertIn(what, " ".join(library.compare(rec, bytes(bad))))


if __name__ == "__main__":
    unittest.main()
