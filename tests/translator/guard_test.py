#!/usr/bin/env python3
"""guard_test - the shapes of clang's dropped zero extension that guard.py
refuses, and the right code around them that it lets through."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "tools", "msp430to8086"))
import assembly  # noqa: E402
import guard  # noqa: E402
import msp430to8086 as tool  # noqa: E402

IDENT = '\t.ident\t"Debian clang version 14.0.6"\n'

# (what, function body, the line refused or None)
CASES = [
    # The fault as clang 14 and 19 give it: the jlo arm keeps the word.
    ("the dropped zero extension", """
\tmov &g, r12
\tcmp.b #-99, r12
\tjlo .LBB0_2
\tadd.b #99, r12
.LBB0_2:
\tclr r13
\tret""", "ret"),
    # The byte arm a constant (clang 14 at -Oz, a random program's
    # (u8)a * (b > c) for a signed char a).
    ("a byte constant on one arm", """
\tmov r12, r10
\tcmp.b r13, r14
\tjlo .LBB0_2
\tclr.b r10
.LBB0_2:
\tmov r10, r12
\tret""", "mov r10, r12"),
    ("mov.b #k on one arm", """
\tmov &g, r12
\ttst r14
\tjeq .LBB0_2
\tmov.b #7, r12
.LBB0_2:
\tpush r12
\tpop r12
\tret""", "push r12"),
    # The same, the word read by an instruction rather than a return.
    ("read as a source", """
\tmov &g, r12
\ttst r14
\tjeq .LBB0_2
\tinc.b r12
.LBB0_2:
\tmov r12, &h
\tret""", "mov r12, &h"),
    ("read as an address", """
\tmov &g, r12
\ttst r14
\tjeq .LBB0_2
\tand.b #7, r12
.LBB0_2:
\tmov.b 0(r12), r14
\tclr r12
\tret""", "mov.b 0(r12), r14"),
    ("carried through a loop", """
\tmov &g, r12
.LBB0_1:
\ttst r14
\tjeq .LBB0_2
\tsub.b #1, r12
\tdec r14
\tjmp .LBB0_1
.LBB0_2:
\tpush r12
\tpop r12
\tret""", "push r12"),
    # A runtime routine of 16 bits reads R12 and R13 only.
    ("past a 16-bit routine", """
\tmov &g, r14
\ttst r15
\tjeq .LBB0_2
\tadd.b #1, r14
.LBB0_2:
\tcall #__mspabi_divu
\tret""", None),
    ("sxt at the join", """
\tmov &g, r12
\ttst r15
\tjeq .LBB0_2
\tadd.b #1, r12
.LBB0_2:
\tsxt r12
\tret""", None),
    ("into any other call", """
\tmov &g, r14
\ttst r15
\tjeq .LBB0_2
\tadd.b #1, r14
.LBB0_2:
\tcall #__mspabi_divul
\tret""", "call #__mspabi_divul"),
    # Right code: the zero extension is there where the arms meet.
    ("mov.b at the join", """
\tmov &g, r12
\tcmp.b #-99, r12
\tjlo .LBB0_2
\tadd #99, r12
.LBB0_2:
\tmov.b r12, r12
\tret""", None),
    ("and #255 at the join", """
\tmov &g, r12
\tcmp.b #-99, r12
\tjlo .LBB0_2
\tadd.b #99, r12
.LBB0_2:
\tand #255, r12
\tret""", None),
    ("a byte read only", """
\tmov &g, r12
\tcmp.b #-99, r12
\tjlo .LBB0_2
\tadd.b #99, r12
.LBB0_2:
\tmov.b r12, &h
\tmov #1, r12
\tret""", None),
    # A byte on one path and a byte load on the other: both clear.
    ("both arms bytes", """
\tmov.b &g, r12
\tcmp.b #-99, r12
\tjlo .LBB0_2
\tadd.b #99, r12
.LBB0_2:
\tret""", None),
    # A byte loaded beside a word: a value that is a byte on one path.
    ("a byte load on one arm", """
\tmov &g, r12
\ttst r14
\tjeq .LBB0_2
\tmov.b &h, r12
.LBB0_2:
\tret""", None),
    # A word on each path: no byte made of it.
    ("both arms words", """
\tmov &g, r12
\tcmp.b #-99, r12
\tjlo .LBB0_2
\tadd #99, r12
.LBB0_2:
\tret""", None),
    # The byte compare alone judges nothing: the word is the value.
    ("a byte compare of a word", """
\tmov &g, r12
\tcmp.b #5, r12
\tjeq .LBB0_2
\tclr r12
.LBB0_2:
\tret""", None),
    # Written before the read: the byte arm's value is gone.
    ("written before the read", """
\tmov &g, r12
\ttst r14
\tjeq .LBB0_2
\tadd.b #1, r12
.LBB0_2:
\tmov #3, r12
\tret""", None),
    # A label outside clang's block labels starts afresh.
    ("a label others reach", """
\tmov &g, r12
\ttst r14
\tjeq other
\tadd.b #1, r12
\tmov.b r12, r12
other:
\tret""", None),
    # A word constant below 256, and a bic of it, keep the high byte clear:
    # both arms hold a byte (clang's bool results).
    ("a byte constant beside a small word one", """
\ttst r14
\tjeq .LBB0_2
\tclr.b r10
\tjmp .LBB0_3
.LBB0_2:
\tmov #1, r10
\tbic r2, r10
.LBB0_3:
\tmov r10, r12
\tret""", None),
    # An add of it does not.
    ("a byte constant beside a sum", """
\ttst r14
\tjeq .LBB0_2
\tclr.b r10
\tjmp .LBB0_3
.LBB0_2:
\tmov #1, r10
\tadd r13, r10
.LBB0_3:
\tmov r10, r12
\tret""", "mov r10, r12"),
]

# A return reads R12 to R15, or R12 and R13 alone in a program with no
# wider result: R15 left mixed is read, then not.
MIXED_R15 = """
\tmov &g, r15
\ttst r14
\tjeq .LBB0_2
\tadd.b #1, r15
.LBB0_2:
\tclr r12
\tret"""


class Guard(unittest.TestCase):
    def test_table(self):
        with tempfile.TemporaryDirectory() as work:
            for what, body, refused in CASES:
                with self.subTest(what):
                    path = os.path.join(work, "f.s")
                    with open(path, "w") as f:
                        f.write("\t.text\nf:" + body + "\n" + IDENT)
                    mod = assembly.parse(path, 0)
                    lines = [l for c in mod.chunks for l in c.lines]
                    if refused is None:
                        guard.check(path, lines, mod.name, tool.Refusal)
                        continue
                    with self.assertRaises(tool.Refusal) as e:
                        guard.check(path, lines, mod.name, tool.Refusal)
                    n = int(str(e.exception).split(":")[1])
                    with open(path) as f:
                        line = f.read().split("\n")[n - 1].strip()
                    self.assertEqual(" ".join(line.split()), refused)

    def test_a_return_reads_the_results_there_may_be(self):
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "f.s")
            with open(path, "w") as f:
                f.write("\t.text\nf:" + MIXED_R15 + "\n" + IDENT)
            mod = assembly.parse(path, 0)
            lines = [l for c in mod.chunks for l in c.lines]
            with self.assertRaisesRegex(tool.Refusal, "r15 is read"):
                guard.check(path, lines, mod.name, tool.Refusal)
            guard.check(path, lines, mod.name, tool.Refusal,
                        guard.WORD_RESULTS)

    def test_hand_written_is_not_checked(self):
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "f.s")
            with open(path, "w") as f:
                f.write("\t.text\nf:" + CASES[0][1] + "\n")
            mod = assembly.parse(path, 0)
            lines = [l for c in mod.chunks for l in c.lines]
            guard.check(path, lines, mod.name, tool.Refusal)

    def test_translate_refuses(self):
        # Through the translator's own entry, as a build meets it.
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "f.s")
            asm = os.path.join(work, "start.asm")
            with open(path, "w") as f:
                f.write('\t.section .text.f,"ax",@progbits\n\t.globl f\nf:' +
                        CASES[0][1] + "\n\t.data\ng:\n\t.short 0\n" + IDENT)
            with open(asm, "w") as f:
                f.write("start:  call    f\n        ret\n")
            with self.assertRaisesRegex(tool.Refusal,
                                        "dropped a zero extension"):
                tool.translate([path], [asm], None)


if __name__ == "__main__":
    unittest.main()
