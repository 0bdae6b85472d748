#!/usr/bin/env python3
"""cases_test.py - the case generator and the comparison of run_cases.py:
the generator refuses what it does not understand, names every word of
the area, and a wrong word is reported with its case while the bits of a
stored R2 that mean nothing are not."""

import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import cases  # noqa: E402
import clang_forms_test  # noqa: E402
import run_cases  # noqa: E402
from msp430 import Program  # noqa: E402


class Generator(unittest.TestCase):
    def run_cases_py(self, *args):
        return subprocess.run([sys.executable, os.path.join(HERE, "cases.py"),
                               *args], capture_output=True, text=True)

    def test_refuses_bad_arguments(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = [os.path.join(tmp, "x.s"), os.path.join(tmp, "x.json")]
            for args in (["nonsense", "0", "1"], ["forms", "2", "2"],
                         ["forms", "0"], ["forms", "-1", "2"]):
                with self.subTest(args=args):
                    p = self.run_cases_py(*args, *out)
                    self.assertEqual(p.returncode, 1)
                    self.assertFalse(os.path.exists(out[0]))

    def test_refuses_a_case_the_model_cannot_run(self):
        bad = cases.Case("reads C unknown", ["addc #1, r12", "ret"],
                         results=[("r12", 0xFFFF)])
        text, _ = cases.assemble([bad], "X.OUT")
        with self.assertRaises(cases.ModelError) as caught:
            cases.expected(text, [bad.name])
        self.assertIn("reads C unknown", str(caught.exception))

    def test_every_group_covers_its_table(self):
        forms = {c.name.split(" #")[0] for c in cases.forms()}
        for op in cases.TWO:
            for byte in ("", ".b"):
                if cases.translatable(op, bool(byte)):
                    self.assertIn(f"{op}{byte} reg,reg", forms)
                    self.assertIn(f"{op}{byte} stk,idx", forms)
        flag_pairs = {(c.name.split(" A=")[0], c.name.split(" | ")[-1])
                      for c in cases.flag_cases()}
        for name, *_ in cases.setters():
            # clrc and setc leave Z to an earlier setter.
            partial = name in ("clrc", "setc")
            for reader in ("jhs",) if partial else ("jeq", "jhs"):
                self.assertTrue((name, reader) in flag_pairs,
                                f"{name} then {reader}")
        self.assertIn(("cmp B, A", "jl"), flag_pairs)
        self.assertIn(("cmp.b B, A", "mov r2,r"), flag_pairs)

    def test_parts_split_the_group(self):
        with tempfile.TemporaryDirectory() as tmp:
            names = []
            for part in range(2):
                s, j = (os.path.join(tmp, f"keep{part}.{x}")
                        for x in ("s", "json"))
                p = self.run_cases_py("keep", str(part), "2", s, j)
                self.assertEqual(p.returncode, 0, p.stderr)
                with open(j) as f:
                    names += [c["name"] for c in json.load(f)["cases"]]
        self.assertEqual(sorted(names),
                         sorted(c.name for c in cases.keep_cases()))


class ClangPairs(unittest.TestCase):
    """How clang_forms_test.py finds the setter of each flag reader."""

    def test_setters_found(self):
        text = """\t.text
f:
\tcmp r12, r13
\tmov r2, r14
\tjeq .La
\tbit #1, r12
\tjmp .Lb
.La:
\ttst.b r13
.Lb:
\tmov r14, r15
\tjne .Lc
\tcall #f
\tjhs .Lc
.Lc:
\tret
"""
        found = clang_forms_test.pairs(Program(text))
        self.assertEqual([(s, r, across) for s, r, _, across in found], [
            ("cmp", "mov r2,r", False), ("cmp", "jeq", False),
            ("bit", "jne", True), ("tst.b", "jne", True),
            (None, "jhs", False)])


class Comparison(unittest.TestCase):
    """run_cases.TestProgram on an area the model wrote itself, then changed."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        case = cases.Case("add then SR", [
            "mov #0x7fff, r12", "add #1, r12", "mov r2, &{r}",
            "mov r12, &{r}+2", "ret"],
            results=[("SR", 0x0107), ("r12", 0xFFFF)])
        text, layout = cases.assemble([case], "ADDSR.OUT")
        cls.source = os.path.join(cls.tmp.name, "addsr.s")
        with open(cls.source, "w") as f:
            f.write(text)
        with open(os.path.join(cls.tmp.name, "addsr.json"), "w") as f:
            json.dump({"out": "ADDSR.OUT", "cases": layout}, f)
        cls.want, _ = cases.expected(text, [case.name])

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def errors(self, area):
        return run_cases.TestProgram("ADDSR.COM", self.source).errors(area)[0]

    def changed(self, offset, xor):
        area = bytearray(self.want)
        word = struct.unpack_from("<H", area, offset)[0]
        struct.pack_into("<H", area, offset, word ^ xor)
        return bytes(area)

    def test_the_model_agrees_with_itself(self):
        self.assertEqual(struct.unpack("<HH", self.want), (0x0104, 0x8000))
        self.assertEqual(self.errors(self.want), [])

    def test_a_wrong_word_is_named(self):
        self.assertEqual(self.errors(self.changed(2, 1)),
                         ["add then SR: r12 0x8001, wanted 0x8000"])
        self.assertEqual(self.errors(self.changed(0, 0x0100)),
                         ["add then SR: SR 0x0004, wanted 0x0104"])

    def test_bits_of_r2_that_mean_nothing(self):
        # GIE and the bits above V may hold anything.
        self.assertEqual(self.errors(self.changed(0, 0xFE08)), [])

    def test_a_short_file(self):
        self.assertIn("2 bytes, wanted 4", self.errors(self.want[:2])[0])


if __name__ == "__main__":
    unittest.main()
