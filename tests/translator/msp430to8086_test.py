#!/usr/bin/env python3
"""msp430to8086_test - the translator's host tests: what it refuses, and the
8086 forms it picks where the two machines' flags differ. Host only and
fast; the translation's behaviour on an emulated 8086 is tested elsewhere.
With nasm on the PATH, every translation is also assembled under CPU 8086.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "tools", "msp430to8086"))
import msp430to8086 as tool  # noqa: E402

START = "start:  call    f\n        ret\n"


def function(body, name="f"):
    """A file defining one global function, in a section of its own, with
    these instruction lines."""
    lines = "".join(f"\t{l}\n" if not l.endswith(":") else f"{l}\n"
                    for l in body)
    return (f'\t.section .text.{name},"ax",@progbits\n\t.globl {name}\n'
            f"{name}:\n{lines}")


class Work(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def files(self, sources, asm=START):
        paths = []
        for i, text in enumerate(sources):
            paths.append(os.path.join(self.dir, f"m{i}.s"))
            with open(paths[-1], "w") as f:
                f.write(text)
        start = os.path.join(self.dir, "start.asm")
        with open(start, "w") as f:
            f.write(asm)
        return paths, [start]

    def translate(self, *sources, asm=START):
        paths, asms = self.files(sources, asm)
        out = tool.translate(paths, asms, None)
        if shutil.which("nasm"):
            path = os.path.join(self.dir, "out.asm")
            with open(path, "w") as f:
                f.write(out)
            p = subprocess.run(["nasm", "-f", "bin", "-Werror", "-o",
                                os.path.join(self.dir, "out.com"), path],
                               capture_output=True, text=True)
            self.assertEqual(p.returncode, 0, p.stderr + out)
        return out

    def code(self, *sources):
        """The translated instructions only, without comments."""
        out = self.translate(*sources)
        return [l.strip() for l in out.split("\n")
                if l.startswith("        ") and not l.strip().startswith(";")]

    def refusal(self, *sources, asm=START):
        paths, asms = self.files(sources, asm)
        with self.assertRaises(tool.Refusal) as caught:
            tool.translate(paths, asms, None)
        return str(caught.exception)


class Refusals(Work):
    # (what, function body, words the reason must hold)
    BODIES = [
        ("an unknown instruction", ["dadd r12, r13"], "dadd"),
        ("an unknown operand form", ["mov 2(r12, r13"], "operand"),
        ("the program counter", ["mov r12, r0"], "program counter"),
        ("the constant generator", ["mov r3, r12"], "r3"),
        ("a jump with no setter", ["mov r12, r13", "jeq .L1", ".L1:", "ret"],
         "not set on every path"),
        ("a setter on one path only",
         ["cmp r12, r13", ".LBB0_1:", "jeq .LBB0_1", "mov #.LBB0_1, r12",
          "ret"], "not set on every path"),
        ("C set in two ways on two paths",
         ["cmp r12, r13", "jeq .LBB0_1", "add r12, r13", ".LBB0_1:",
          "jhs .LBB0_2", ".LBB0_2:", "ret"], "different ways"),
        ("a jump on a call's flags", ["cmp r12, r13", "call #f", "jeq .L1",
                                      ".L1:", "ret"], "a call has left"),
        ("V after xor", ["xor r12, r13", "jge .L1", ".L1:", "ret"],
         "V after xor"),
        ("the status word after xor", ["xor r12, r13", "mov r2, r14", "ret"],
         "V after xor"),
        ("carry in after bit", ["bit #1, r12", "addc r13, r14", "ret"],
         "from Z"),
        ("the status register written", ["mov r12, r2", "ret"],
         "status register"),
        ("an immediate destination", ["add r12, #4", "ret"], "immediate"),
        ("a push of SP, which the 8086 and the 286 push apart",
         ["push r1", "ret"], "stack pointer"),
        ("a word of an unknown size", [".quad 5"], "directive .quad"),
        ("a pop to the stack, which the MSP430 addresses after the pop",
         ["pop 2(r1)", "ret"], "address apart"),
        # Found before the flags are followed, which know no rla.
        ("an unknown instruction in a loop after its reader",
         ["add r12, r13", ".LBB0_1:", "jhs .LBB0_2", "rla r12",
          "jmp .LBB0_1", ".LBB0_2:", "ret"], "instruction rla"),
        ("a push of the status register", ["push r2", "ret"],
         "a push of the status register"),
        ("a reader no path reaches",
         ["jmp .LBB0_2", ".LBB0_1:", "jhs .LBB0_2", ".LBB0_2:", "ret"],
         "no path reaches"),
        ("@Rn+ as a destination", ["inc @r12+", "ret"], "@Rn+ as the operand"),
        ("@Rn+ as a shift's operand", ["rra @r12+", "ret"],
         "@Rn+ as the operand"),
        ("@Rn as a destination", ["mov #1, @r12", "ret"], "cannot encode"),
        # The MSP430 adds to Rn after its increment, the 8086 before it.
        ("@Rn+ into Rn by an add", ["add @r12+, r12", "ret"],
         "other than a move"),
        ("@Rn+ into Rn by a cmp", ["cmp.b @r9+, r9", "ret"],
         "other than a move"),
        ("a number with a leading zero", ["mov #010, r12", "ret"],
         "expression '010'"),
        ("two words for one symbol", ["mov #a b, r12", "ret"],
         "expression 'a b'"),
        ("a .p2align with a fill value", [".p2align 1, 0x43", "ret"],
         ".p2align 1, 0x43"),
    ]

    def test_refused_instructions_name_file_line_and_reason(self):
        for what, body, reason in self.BODIES:
            with self.subTest(what):
                message = self.refusal(function(body))
                self.assertRegex(message, r"m0\.s:\d+: ")
                self.assertIn(reason, message)

    def test_refused_line_is_the_offending_one(self):
        message = self.refusal(function(["mov r12, r13", "dadd r12, r13"]))
        self.assertTrue(message.startswith(
            os.path.join(self.dir, "m0.s") + ":5:"), message)

    def test_unknown_directive_and_section(self):
        # Data is read where it is kept: where the code uses it.
        USES_X = function(["mov #x, r12", "ret"])
        for text, reason in [
                ("\t.text\n\t.cfi_startproc\n", "directive .cfi_startproc"),
                ('\t.section .init_array,"aw"\n', "section .init_array"),
                ('\t.section .text.f,"axG",@progbits\n', "group"),
                ('\t.section .rodata.x,"ax",@progbits\n', "not a data section"),
                ('\t.section .bss.x,"aw",@progbits\n', "not a bss section"),
                ('\t.section .text.f,"ax",@progbits,unique,1\n',
                 "arguments unique, 1"),
                ('\t.text 1\n', ".text takes no operands"),
                ("\t.type f,@gnu_indirect_function\n", ".type f"),
                ("\t.size f, 2+f\n", ".size f"),
                ("\t.globl\n", ".globl"),
                ("\t.bss\n\t.comm x,2,3\n", "not a power of two"),
                (USES_X + "\t.bss\nx:\n\t.zero 08\n", ".zero size '08'"),
                (USES_X + '\t.data\nx:\n\t.ascii "\\v"\n', "escape \\v"),
                (USES_X + '\t.data\nx:\n\t.ascii "\\777"\n',
                 "more than a byte")]:
            with self.subTest(text):
                self.assertIn(reason, self.refusal(text))

    def test_soft_float_reachable_is_named(self):
        message = self.refusal(function(["call #__mspabi_mpyd", "ret"]))
        self.assertIn("soft-float call __mspabi_mpyd", message)
        self.assertIn("from f", message)

    def test_integer_routines_are_not_soft_float(self):
        for name, soft in (("__mspabi_divul", False), ("__mspabi_divli", False),
                           ("__mspabi_mpyll", False), ("__mspabi_fltid", True),
                           ("__mspabi_fixdli", True), ("__mspabi_cvtfd", True)):
            with self.subTest(name):
                message = self.refusal(function([f"call #{name}", "ret"]))
                self.assertEqual("soft-float" in message, soft, message)

    def test_soft_float_unreachable_is_dropped(self):
        out = self.translate(function(["ret"]) + function(
            ["call #__mspabi_divd", "ret"], "unused"))
        self.assertNotIn("divd", out)
        self.assertNotIn("unused", out)

    def test_undefined_and_twice_defined_symbols(self):
        self.assertIn("symbol g is not defined",
                      self.refusal(function(["call #g", "ret"])))
        self.assertIn("defined twice",
                      self.refusal(function(["ret"]), function(["ret"])))
        self.assertIn("in C++ and in NASM",
                      self.refusal(function(["ret"]),
                                   asm=START + "f:     ret\n"))


class Translations(Work):
    # (what, function body, the 8086 lines wanted in order)
    CASES = [
        # C after CMP is "no borrow", so jhs/jlo test CF the other way.
        ("jhs after cmp", ["cmp r12, r13", "jhs .L1", ".L1:", "ret"],
         ["cmp cx, bx", "jnc L0_1"]),
        ("jlo after sub", ["sub r12, r13", "jlo .L1", ".L1:", "ret"],
         ["sub cx, bx", "jc L0_1"]),
        ("jhs after add", ["add r12, r13", "jhs .L1", ".L1:", "ret"],
         ["add cx, bx", "jc L0_1"]),
        # After AND and BIT, C is "not zero".
        ("jhs after bit", ["bit #4, r12", "jhs .L1", ".L1:", "ret"],
         ["test bx, 4", "jnz L0_1"]),
        ("jlo after and", ["and r12, r13", "jlo .L1", ".L1:", "ret"],
         ["and cx, bx", "jz L0_1"]),
        # tst never borrows: C is 1.
        ("jge after tst", ["tst r12", "jge .L1", ".L1:", "ret"],
         ["test bx, bx", "jge L0_1"]),
        ("jn after rra", ["rra r13", "jn .L1", ".L1:", "ret"],
         ["sar cx, 1", "js L0_1"]),
        # INC keeps CF on the 8086: where C is read it must be ADD.
        ("inc read for C", ["inc r12", "jhs .L1", ".L1:", "ret"],
         ["add bx, 1", "jc L0_1"]),
        ("inc read for Z", ["inc r12", "jeq .L1", ".L1:", "ret"],
         ["inc bx", "jz L0_1"]),
        # MOV, BIS and BIC set no flags; the 8086's OR, AND and XOR do.
        ("bis between setter and reader",
         ["cmp r12, r13", "bis #1, r14", "jeq .L1", ".L1:", "ret"],
         ["cmp cx, bx", "pushf", "or di, 1", "popf", "jz L0_1"]),
        ("clr between setter and reader",
         ["cmp r12, r13", "clr r14", "jeq .L1", ".L1:", "ret"],
         ["cmp cx, bx", "mov di, 0", "jz L0_1"]),
        ("clr with no reader after", ["clr r14", "ret"], ["xor di, di"]),
        # Carry chains: SUBC wants the 8086 borrow, ADDC the carry.
        ("subc after sub", ["sub r12, r14", "subc r13, r15", "ret"],
         ["sub di, bx", "sbb dx, cx"]),
        ("addc after cmp", ["cmp r12, r14", "addc r13, r15", "ret"],
         ["cmp di, bx", "cmc", "adc dx, cx"]),
        ("rrc after clrc", ["clrc", "rrc r12", "ret"], ["clc", "rcr bx, 1"]),
        # The status word as data comes from the helper for its setter.
        ("status word after cmp", ["cmp r12, r13", "mov r2, r14", "ret"],
         ["cmp cx, bx", "call msp_status_sub", "mov di, ax"]),
        ("status word after bit", ["bit #1, r12", "bic r2, r14", "ret"],
         ["test bx, 1", "call msp_status_logic", "not ax", "and di, ax"]),
        # clang's 1 - C: from CF alone where the flags die there.
        ("1 - C after cmp", ["cmp r12, r13", "mov #1, r14", "bic r2, r14",
                             "ret"],
         ["cmp cx, bx", "mov di, 1", "sbb di, di", "neg di", "ret"]),
        ("1 - C after add", ["add r12, r13", "mov #1, r9", "bic r2, r9",
                             "ret"],
         ["sbb ax, ax", "inc ax", "mov [msp_r9], ax", "ret"]),
        ("1 - C with the flags read after",
         ["cmp r12, r13", "mov #1, r14", "bic r2, r14", "jeq .L1", ".L1:",
          "ret"],
         ["mov di, 1", "pushf", "call msp_status_sub", "not ax",
          "and di, ax", "popf", "jz L0_1"]),
        # A copy of R2 of which only C, Z or N is read, from LAHF's AH.
        ("C of a copy of R2", ["cmp r12, r13", "mov r2, r14", "and #1, r14",
                               "ret"],
         ["cmp cx, bx", "lahf", "not ah", "mov al, ah", "mov di, ax",
          "and di, 1"]),
        # Z or N as 0 or 1: the flag turned to bit 0, with no shift.
        ("Z of a copy of R2", ["tst r12", "mov r2, r13", "rra r13",
                               "and #1, r13", "ret"],
         ["test bx, bx", "lahf", "rol ah, 1", "rol ah, 1", "mov cl, ah",
          "and cx, 1", "ret"]),
        ("N of a copy of R2", ["tst r12", "mov r2, r9", "rra r9", "rra r9",
                               "and #1, r9", "ret"],
         ["test bx, bx", "lahf", "rol ah, 1", "mov [msp_r9], ah",
          "and word [msp_r9], 1", "ret"]),
        # Bit 3 is none of them: the whole word.
        ("bit 3 of a copy of R2",
         ["tst r12", "mov r2, r14", "rra r14", "rra r14", "rra r14",
          "and #1, r14", "ret"],
         ["call msp_status_sub", "mov di, ax", "sar di, 1", "sar di, 1",
          "sar di, 1", "and di, 1"]),
        ("C of a copy of R2 through a constant",
         ["cmp r12, r13", "mov r2, r14", "mov #1, r15", "bic r14, r15",
          "mov r15, r14", "ret"],
         ["cmp cx, bx", "lahf", "not ah", "mov al, ah", "mov di, ax",
          "mov dx, 1", "mov ax, di", "not ax", "and dx, ax"]),
        ("Z of a copy of R2 with C read after",
         ["tst r12", "mov r2, r9", "jhs .LBB0_1", ".LBB0_1:", "rra r9",
          "and #1, r9", "ret"],
         ["call msp_status_sub", "mov word [msp_r9], ax", "jnc L0_BB0_1"]),
        ("a copy of R2 read whole on one path",
         ["cmp r12, r13", "mov r2, r14", "jeq .LBB0_1", "and #1, r14",
          ".LBB0_1:", "mov r14, r12", "ret"],
         ["call msp_status_sub", "mov di, ax", "jz L0_BB0_1"]),
        ("a copy of R2 that nothing reads",
         ["cmp r12, r13", "mov r2, r14", "clr r14", "ret"],
         ["cmp cx, bx", "xor di, di"]),
        # The status word's helper keeps BP.
        ("bp across the status word",
         ["mov 2(r1), r12", "cmp r12, r13", "mov r2, r14", "mov 4(r1), r15",
          "ret"],
         ["mov bp, sp", "mov bx, word [bp+2]", "cmp cx, bx",
          "call msp_status_sub", "mov di, ax", "mov dx, word [bp+4]"]),
        # SXT sets MSP430 flags, CBW none.
        ("sxt read", ["sxt r12", "jeq .L1", ".L1:", "ret"],
         ["mov al, bl", "cbw", "mov bx, ax", "test ax, ax", "jz L0_1"]),
        # Byte results in registers clear their high byte.
        ("byte add to BX", ["add.b #5, r12", "ret"],
         ["add bl, 5", "mov bh, 0"]),
        ("byte add to CX", ["add.b r12, r13", "ret"],
         ["add cl, bl", "mov ch, 0"]),
        ("byte add to DI", ["add.b r12, r14", "ret"],
         ["mov ax, di", "add al, bl", "mov ah, 0", "mov di, ax"]),
        ("byte and-not", ["bic.b r12, r13", "ret"],
         ["mov al, bl", "not ax", "and cl, al", "mov ch, 0"]),
        ("byte load to a memory register", ["mov.b 3(r12), r9", "ret"],
         ["mov al, byte [bx+3]", "mov ah, 0", "mov [msp_r9], ax"]),
        # No memory-to-memory forms; the stack through BP, kept in a block.
        ("stack to stack", ["mov 2(r1), 4(r1)", "ret"],
         ["mov bp, sp", "mov ax, word [bp+2]", "mov word [bp+4], ax"]),
        ("bp follows pushes", ["mov 2(r1), r12", "push r12",
                               "mov 4(r1), r13", "ret"],
         ["mov bp, sp", "mov bx, word [bp+2]", "push bx",
          "mov cx, word [bp+4-2]"]),
        ("a memory register as base", ["mov 2(r9), 0(r15)", "ret"],
         ["mov bp, [msp_r9]", "mov ax, word [bp+2]", "mov bp, dx",
          "mov word [bp], ax"]),
        # BP keeps a memory register it was loaded from, until a write
        # of either or a label.
        ("a memory register kept in BP",
         ["mov 2(r9), r12", "mov 4(r9), r13", "ret"],
         ["mov bp, [msp_r9]", "mov bx, word [bp+2]", "mov cx, word [bp+4]",
          "ret"]),
        ("a memory register loaded again after its write",
         ["mov 2(r9), r12", "incd r9", "mov 4(r9), r13", "ret"],
         ["mov bx, word [bp+2]", "add word [msp_r9], 2", "mov bp, [msp_r9]",
          "mov cx, word [bp+4]"]),
        ("a memory register kept in BP past a write of another",
         ["mov 2(r9), r12", "mov r12, r8", "mov 4(r9), r13", "ret"],
         ["mov bp, [msp_r9]", "mov bx, word [bp+2]",
          "mov word [msp_r8], bx", "mov cx, word [bp+4]", "ret"]),
        ("DX kept in BP", ["mov 2(r15), r12", "mov 4(r15), r13", "ret"],
         ["mov bp, dx", "mov bx, word [bp+2]", "mov cx, word [bp+4]",
          "ret"]),
        ("DX loaded again after a write of its low byte",
         ["mov 2(r15), r12", "mov.b r12, r15", "mov 4(r15), r13", "ret"],
         ["mov dl, bl", "mov dh, 0", "mov bp, dx", "mov cx, word [bp+4]"]),
        ("a memory register loaded again after a label",
         ["mov 2(r9), r12", "tst r12", "jeq .L1", "mov 4(r9), r13", ".L1:",
          "mov 6(r9), r14", "ret"],
         ["mov cx, word [bp+4]", "mov bp, [msp_r9]",
          "mov di, word [bp+6]"]),
        # A clr of memory stores AX cleared once, where no flag is read
        # after it; AX is cleared again after any other line.
        ("clr of memory from AX",
         ["clr 2(r12)", "clr r9", "clr.b 0(r12)", "clr 4(r1)", "ret"],
         ["xor ax, ax", "mov word [bx+2], ax", "mov word [msp_r9], ax",
          "mov byte [bx], al", "mov bp, sp", "mov word [bp+4], ax", "ret"]),
        ("clr.b of a memory register from AX, whole",
         ["clr r9", "clr.b r8", "ret"],
         ["xor ax, ax", "mov word [msp_r9], ax", "mov word [msp_r8], ax",
          "ret"]),
        ("clr of memory with AX used between",
         ["clr 2(r12)", "mov r9, 0(r12)", "clr 4(r12)", "ret"],
         ["xor ax, ax", "mov word [bx+2], ax", "mov ax, word [msp_r9]",
          "mov word [bx], ax", "xor ax, ax", "mov word [bx+4], ax"]),
        ("clr of memory before a flag reader",
         ["cmp r12, r13", "clr 2(r12)", "jeq .L1", ".L1:", "ret"],
         ["cmp cx, bx", "mov word [bx+2], 0", "jz L0_1"]),
        # A copy of a stack word that holds a constant stores the constant.
        ("a stack word's constant copied",
         ["mov #5, 2(r1)", "mov #L1, 4(r1)", "mov 2(r1), 6(r1)",
          "mov 4(r1), 0(r1)", "ret", "L1:"],
         ["mov word [bp+2], 5", "mov word [bp+4], L0_L1",
          "mov word [bp+6], 5", "mov word [bp], L0_L1", "ret"]),
        ("a stack word's constant copied, a store to its high byte between",
         ["mov #5, 2(r1)", "mov.b r12, 3(r1)", "mov 2(r1), 6(r1)", "ret"],
         ["mov word [bp+2], 5", "mov byte [bp+3], bl",
          "mov ax, word [bp+2]", "mov word [bp+6], ax"]),
        ("a stack word's register copied",
         ["mov r12, 2(r1)", "mov r13, 4(r1)", "mov 2(r1), 6(r1)",
          "mov.b #1, r13", "mov 4(r1), 0(r1)", "ret"],
         ["mov word [bp+2], bx", "mov word [bp+4], cx", "mov word [bp+6], bx",
          "mov cx, (1) & 0xff", "mov ax, word [bp+4]", "mov word [bp], ax"]),
        ("a stack word that AX holds copied with no load",
         ["mov r9, 2(r1)", "mov r12, 4(r1)", "mov 2(r1), 6(r1)", "ret"],
         ["mov ax, word [msp_r9]", "mov bp, sp", "mov word [bp+2], ax",
          "mov word [bp+4], bx", "mov word [bp+6], ax", "ret"]),
        ("a stack word's constant kept for AX's read after the copy",
         ["mov #5, 2(r1)", "mov 2(r1), 6(r1)", "add 6(r1), r9", "ret"],
         ["mov word [bp+6], 5", "mov ax, word [bp+6]",
          "add word [msp_r9], ax"]),
        # A byte result's high byte is cleared where the code on may read
        # it, and left where it is written whole first.
        ("a byte result's high byte left for a word move to it",
         ["mov.b @r14, r12", "cmp.b #1, r12", ".L1:", "mov r14, r12", "ret"],
         ["mov bl, byte [di]", "cmp bl, 1", "mov bx, di"]),
        ("a byte result's high byte left for a byte op to it",
         ["mov.b @r14, r9", "add.b #1, r9", "clr r9", "ret"],
         ["mov al, byte [di]", "mov [msp_r9], al", "add byte [msp_r9], 1",
          "xor ax, ax"]),
        ("a byte result's high byte cleared for a word read after a byte "
         "one", ["mov.b @r14, r12", "cmp.b #1, r12", "mov r12, r13", "ret"],
         ["mov bl, byte [di]", "mov bh, 0", "cmp bl, 1"]),
        ("a byte result's high byte left where both ways write it",
         ["mov.b @r14, r10", "tst r13", "jeq .L1", "mov r14, r10", "ret",
          ".L1:", "clr r10", "ret"],
         ["mov al, byte [di]", "mov si, ax", "test cx, cx"]),
        ("a byte result's high byte cleared where one way reads it",
         ["mov.b @r14, r10", "tst r13", "jeq .L1", "mov r14, r10", "ret",
          ".L1:", "mov r10, r12", "ret"],
         ["mov al, byte [di]", "mov ah, 0", "mov si, ax", "test cx, cx"]),
        ("autoincrement", ["mov.b @r14+, r12", "ret"],
         ["mov bl, byte [di]", "mov bh, 0", "lea di, [di+1]"]),
        ("autoincrement of a register that cannot index",
         ["mov @r13+, r12", "ret"],
         ["mov bp, cx", "mov bx, word [bp]", "inc cx", "inc cx", "ret"]),
        ("autoincrement of a memory register",
         ["cmp @r9+, r12", "jeq .L1", ".L1:", "ret"],
         ["mov bp, [msp_r9]", "cmp bx, word [bp]", "pushf",
          "inc word [msp_r9]", "inc word [msp_r9]", "popf", "jz L0_1"]),
        # A move of @Rn+ to Rn leaves the value loaded: no increment.
        ("@Rn+ into Rn", ["mov @r13+, r13", "ret"],
         ["mov bp, cx", "mov cx, word [bp]", "ret"]),
        ("@Rn+ into Rn, a byte", ["mov.b @r12+, r12", "ret"],
         ["mov bl, byte [bx]", "mov bh, 0", "ret"]),
        # R1 is read before PUSHF moves it.
        ("bis of SP under pushf",
         ["cmp r12, r13", "bis r1, r14", "jeq .L1", ".L1:", "ret"],
         ["cmp cx, bx", "mov ax, sp", "pushf", "or di, ax", "popf"]),
        ("bic of SP under pushf",
         ["cmp r12, r13", "bic r1, r14", "jeq .L1", ".L1:", "ret"],
         ["cmp cx, bx", "mov ax, sp", "pushf", "not ax", "and di, ax",
          "popf"]),
        ("push of an immediate", ["push #7", "ret"], ["mov ax, 7",
                                                      "push ax"]),
        # A stack word addressed while PUSHF keeps the flags is 2 further.
        ("stack operand under pushf",
         ["cmp r12, r13", "bis #1, 2(r1)", "jeq .L1", ".L1:", "ret"],
         ["cmp cx, bx", "pushf", "mov bp, sp", "or word [bp+2+2], 1",
          "popf", "jz L0_1"]),
        # RCR sets neither ZF nor SF; two DECs can lose V.
        ("rrc read for Z", ["clrc", "rrc r12", "jeq .L1", ".L1:", "ret"],
         ["rcr bx, 1", "jc ..@m0_1c", "test bx, bx"]),
        ("decd read for V", ["decd r12", "jge .L1", ".L1:", "ret"],
         ["sub bx, 2", "jge L0_1"]),
        # Flags pass a label when every path to it sets them alike; they
        # are kept on the way.
        ("flags across a label",
         ["cmp r12, r13", "jeq .LBB0_2", "clr r15", ".LBB0_2:",
          "jne .LBB0_3", "ret", ".LBB0_3:", "ret"],
         ["cmp cx, bx", "jz L0_BB0_2", "mov dx, 0", "jnz L0_BB0_3"]),
        # R10..RK are saved and restored by shared routines.
        ("saves and restores",
         ["push r10", "push r9", "push r8", "mov r12, r8", "pop r8",
          "pop r9", "pop r10", "ret"],
         ["call msp_save_8", "mov word [msp_r8], bx", "jmp msp_restore_8"]),
        # A memory register goes through AX, the return address of a save
        # through BP: R10 first, as clang pushes them, and back in turn.
        ("saved and restored through AX",
         ["push r10", "push r9", "push r8", "mov r12, r8", "pop r8",
          "pop r9", "pop r10", "ret"],
         ["pop bp", "push si", "mov ax, [msp_r9]", "push ax",
          "mov ax, [msp_r8]", "push ax", "jmp bp",
          "pop ax", "mov [msp_r8], ax", "pop ax", "mov [msp_r9], ax",
          "pop si", "ret"]),
        ("no move back of what was just moved",
         ["mov.b 1(r12), r14", "add.b #1, r14", "ret"],
         ["mov al, byte [bx+1]", "mov di, ax", "add al, 1"]),
        ("nor of what a memory register was just given",
         ["mov.b 1(r12), r9", "add r9, 2(r12)", "ret"],
         ["mov ah, 0", "mov [msp_r9], ax", "add word [bx+2], ax", "ret"]),
    ]

    def test_forms(self):
        for what, body, want in self.CASES:
            with self.subTest(what):
                text = "\n".join(self.code(function(body)))
                self.assertIn("\n".join(want), text, f"{what}:\n{text}")

    def test_own_labels_are_per_file(self):
        # Z read after RRC in two functions of one file: NASM refuses a
        # label made twice.
        body = ["clrc", "rrc r12", "jeq .L{0}", ".L{0}:", "ret"]
        out = self.translate(
            function([l.format(1) for l in body]) +
            function([l.format(2) for l in body], "g"),
            asm=START + "        call g\n")
        labels = re.findall(r"^(\.\.@\S+):", out, re.M)
        self.assertEqual(len(labels), 4)
        self.assertEqual(len(set(labels)), 4, labels)

    def test_local_names_are_per_file_and_comdat_is_kept_once(self):
        one = (function(["call #g", "ret"]) +
               '\t.section .text.h,"axG",@progbits,h,comdat\n'
               "\t.weak h\nh:\n\tret\n"
               "\t.section .bss.x,\"aw\",@nobits\nx:\n\t.short 0\n"
               "\t.text\ng:\n\tmov &x, r12\n\tcall #h\n\tret\n")
        two = ("\t.text\n\t.globl k\nk:\n\tmov &x, r12\n\tcall #h\n\tret\n"
               '\t.section .text.h,"axG",@progbits,h,comdat\n'
               "\t.weak h\nh:\n\tret\n"
               "\t.section .bss.x,\"aw\",@nobits\nx:\n\t.short 0\n")
        out = self.translate(one, two, asm=START + "        call k\n")
        self.assertEqual(len(re.findall(r"^h:", out, re.M)), 1)
        self.assertIn("L0_x:", out)
        self.assertIn("L1_x:", out)

    def test_data_strings_and_aliases(self):
        text = (function(["mov #.L.str+1, r12", "call #g", "ret"]) +
                '\t.section .rodata.str1.1,"aMS",@progbits,1\n'
                '.L.str:\n\t.asciz "a\\r\\n\\"\\\\\\303", "\\\\" ; "\\\\" ;\n'
                "\t.globl h\n\t.text\nh:\n\tret\n\t.globl g\n.set g, h\n")
        out = self.translate(text)
        self.assertIn("db 97, 13, 10, 34, 92, 195, 0", out)
        self.assertIn("db 92, 0", out)   # and the comment after it dropped
        self.assertIn("g equ h", out)

    def test_output_is_8086_only(self):
        out = self.translate(function(["ret"]))
        self.assertIn("cpu 8086", out)


class Check(Work):
    def map_with(self, needed):
        path = os.path.join(self.dir, "x.map")
        with open(path, "w") as f:
            f.write("---- Section .bss ----\n\nReal              Virtual"
                    "           Name\n"
                    f"            {needed:X}              {needed:X}  "
                    "com_memory_needed\n")
        return path

    def image(self, size):
        path = os.path.join(self.dir, "X.COM")
        with open(path, "wb") as f:
            f.write(bytes(size))
        return path

    def test_limits(self):
        tool.check(self.map_with(0xfffc), self.image(0xff00))
        with self.assertRaisesRegex(tool.Refusal, "one 64 KiB segment"):
            tool.check(self.map_with(0xfffe), self.image(100))
        with self.assertRaisesRegex(tool.Refusal, ".COM limit"):
            tool.check(self.map_with(0x9000), self.image(0xff01))
        with self.assertRaisesRegex(tool.Refusal, "no com_memory_needed"):
            tool.check(os.devnull, self.image(100))

    def test_command_line_status(self):
        self.assertEqual(tool.main(["check", "--map", os.devnull, "--com",
                                    self.image(10)]), 1)


if __name__ == "__main__":
    unittest.main()
