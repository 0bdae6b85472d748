#!/usr/bin/env python3
"""count8086_test - the 8086 model's own tests: its clocks against Intel's
8086 timing table, the 8086's own results where later processors differ,
its small DOS, what it refuses, and a whole run of TALMO.COM.

Usage: count8086_test.py TALMO.COM
Needs nasm, which assembles the cases as 8086 code.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "tools", "count8086"))
import count8086  # noqa: E402

TALMO_COM = None  # from the command line
EXIT = "mov ax, 4C00h\nint 21h\n"
EXIT_CLOCKS = 4 + 51


def assemble(source, scratch):
    """A .COM program of 8086 source (org 100h); its path."""
    asm = os.path.join(scratch, "case.asm")
    com = os.path.join(scratch, "CASE.COM")
    with open(asm, "w") as f:
        f.write("cpu 8086\norg 100h\n" + source)
    subprocess.run(["nasm", "-f", "bin", "-o", com, asm], check=True)
    return com


class Scratch(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="count8086-")
        self.folder = os.path.join(self.scratch, "C")
        os.makedirs(self.folder)

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def run_com(self, source):
        return count8086.run(assemble(source, self.scratch), self.folder, [],
                             step_limit=1000)

    def machine(self, source):
        """The machine after running source up to its label "stop"."""
        com = assemble(source + "\nstop:\n", self.scratch)
        with open(com, "rb") as f:
            image = f.read()
        m = count8086.Machine()
        base = count8086.PSP_SEGMENT << 4
        m.mem[base + 0x100:base + 0x100 + len(image)] = image
        m.s = [count8086.PSP_SEGMENT] * 4
        m.ip, m.r[count8086.SP] = 0x100, 0xFFFE
        while m.ip != 0x100 + len(image):
            m.step()
        return m


class Clocks(Scratch):
    # Each case: instructions, the clocks the table gives them.
    CASES = [
        ("mov ax, 1\nmov bx, ax", 4 + 2),
        ("mov bx, 200h\nmov si, 2\nmov ax, [bx+si+4]", 4 + 4 + 8 + 11),
        ("mov bx, 200h\nadd [bx], ax", 4 + 16 + 5),
        ("mov bp, 200h\nmov di, 1\ncmp [bp+di], al", 4 + 4 + 9 + 7),
        ("mov [201h], ax", 10 + 4),            # a word at an odd address
        ("mov word [200h], 5", 10 + 6),
        ("mov di, 200h\nmov ax, [es:di]", 4 + 8 + 5 + 2),
        ("mov cl, 3\nshl ax, cl\nsar bx, 1", 4 + 8 + 3 * 4 + 2),
        ("inc ax\ninc byte [200h]\nneg dx", 2 + 15 + 6 + 3),
        ("mov ax, 3\nmov cx, 5\nmul cx\ndiv cl", 4 + 4 + 133 + 90),
        ("xor ax, ax\njz $+2\njnz $+2", 3 + 16 + 4),
        ("call f\njmp short e\nf: ret\ne:", 19 + 8 + 15),
        ("push ax\npop bx\npushf\npopf", 11 + 8 + 10 + 8),
        ("lahf\nsahf", 4 + 4),
        ("mov si, 300h\nmov di, 200h\nmov cx, 5\nrep movsb",
         4 + 4 + 4 + 9 + 5 * 17),
        ("mov si, 300h\nmov di, 300h\nmov cx, 4\nrepe cmpsb",
         4 + 4 + 4 + 9 + 4 * 22),
        ("mov di, 200h\nmov cx, 0\nrep stosb\nstosw", 4 + 4 + 9 + 11),
        ("mov cx, 0\njcxz $+2\nlea bx, [bx+si+1]", 4 + 18 + 2 + 11),
    ]

    def test_each_form_as_the_timing_table_gives_it(self):
        for source, clocks in self.CASES:
            with self.subTest(source=source):
                r = self.run_com(source + "\n" + EXIT)
                self.assertEqual(r["clocks"], clocks + EXIT_CLOCKS)

    def test_a_compare_repeats_only_to_the_first_difference(self):
        r = self.run_com("mov si, s\nmov di, t\nmov cx, 5\nrepe cmpsb\n" +
                         EXIT + "s: db 1, 2, 3, 4, 5\nt: db 1, 2, 9, 4, 5\n")
        self.assertEqual((r["instructions"], r["repeats"]), (6, 3))
        self.assertEqual(r["clocks"], 4 * 3 + 9 + 3 * 22 + EXIT_CLOCKS)


class Results(Scratch):
    AX, BX, CX, DX, SP = (count8086.AX, count8086.BX, count8086.CX,
                          count8086.DX, count8086.SP)

    def test_the_8086s_own_results(self):
        # PUSH SP pushes SP after the push; PUSHF sets the top four bits;
        # a shift takes all of CL.
        m = self.machine("push sp\npop ax\npushf\npop bx\nmov cl, 17\n"
                         "mov dx, 0FFFFh\nshl dx, cl")
        self.assertEqual(m.r[self.AX], 0xFFFC)
        self.assertEqual(m.r[self.BX] & 0xF000, 0xF000)
        self.assertEqual(m.r[self.DX], 0)
        # MUL's high half and its carry; DIV's quotient and remainder;
        # CBW.
        m = self.machine("mov ax, 300h\nmov cx, 100h\nmul cx")
        self.assertEqual((m.r[self.AX], m.r[self.DX]), (0, 3))
        self.assertEqual((m.f[count8086.CF], m.f[count8086.OF]), (1, 1))
        m = self.machine("mov dx, 1\nmov ax, 2\nmov bx, 7\ndiv bx")
        self.assertEqual((m.r[self.AX], m.r[self.DX]), (0x2492, 4))
        m = self.machine("mov ax, 0FFh\ncbw")
        self.assertEqual(m.r[self.AX], 0xFFFF)
        # LAHF: S, Z, A, P and C in AH's bits 7, 6, 4, 2 and 0, bit 1 set;
        # SAHF takes them back and leaves O.
        m = self.machine("mov al, 7Fh\nadd al, 81h\nlahf\nmov bh, ah\n"
                         "mov ah, 0\nsahf")
        self.assertEqual(m.r[self.BX] >> 8, 0x57)
        self.assertEqual((m.f[count8086.CF], m.f[count8086.ZF]), (0, 0))

    # Each case: instructions, then AX and the flags C, Z, S, O after them.
    FLAGS = [
        ("mov ax, 7FFFh\nadd ax, 1", 0x8000, 0, 0, 1, 1),
        ("mov ax, 0FFFFh\nadd ax, 1", 0, 1, 1, 0, 0),
        ("mov ax, 0\nsub ax, 1", 0xFFFF, 1, 0, 1, 0),
        ("mov ax, 8000h\nsub ax, 1", 0x7FFF, 0, 0, 0, 1),
        ("stc\nmov ax, 1\nadc ax, 1", 3, 0, 0, 0, 0),
        ("stc\nmov ax, 0\nsbb ax, 0", 0xFFFF, 1, 0, 1, 0),
        ("mov ax, 5\ncmp ax, 5", 5, 0, 1, 0, 0),
        ("stc\nmov ax, 0F0F0h\nand ax, 0FF00h", 0xF000, 0, 0, 1, 0),
        ("stc\nmov ax, 1\ninc ax", 2, 1, 0, 0, 0),
        ("mov ax, 8001h\nsar ax, 1", 0xC000, 1, 0, 1, 0),
        ("mov ax, 8000h\nrcl ax, 1", 0, 1, 0, 0, 1),
        ("mov ax, 1\nneg ax", 0xFFFF, 1, 0, 1, 0),
    ]

    def test_results_and_flags(self):
        f = count8086
        for source, ax, cf, zf, sf, of in self.FLAGS:
            with self.subTest(source=source):
                m = self.machine(source)
                self.assertEqual(m.r[self.AX], ax)
                self.assertEqual((m.f[f.CF], m.f[f.ZF], m.f[f.SF],
                                  m.f[f.OF]), (cf, zf, sf, of))


class Refusals(Scratch):
    CASES = [
        ("db 60h", "opcode 60h"),           # PUSHA came with the 186
        ("db 0Fh, 0", "opcode 0Fh"),
        ("aam", "opcode D4h"),
        ("rep inc ax", "REP before 40h"),
        ("mov dx, 40h\nin al, dx", "port 0040h"),
        ("int 20h", "int 20h"),
        ("mov ax, 4B00h\nint 21h", "int 21h service 4B00h"),
        ("mov ah, 0Eh\nint 10h", "int 10h service 0Eh"),
        ("mov ax, 3D02h\nmov dx, n\nint 21h\nn: db 'X', 0",
         "int 21h 3Dh mode 02h"),
        ("mov ax, 3D11h\nmov dx, n\nint 21h\nn: db 'X', 0",
         "int 21h 3Dh mode 11h"),
        ("mov ax, 3D00h\nmov dx, n\nint 21h\nn: db 'C:\\X', 0",
         "only relative names"),
        ("mov ax, 3D00h\nmov dx, n\nint 21h\nn: db 'LONGERNAME.TXT', 0",
         "no name 'LONGERNAME.TXT'"),
        ("mov ax, 3D00h\nmov dx, n\nint 21h\nn: db 'A\\..\\B', 0",
         "no name"),
        ("mov ax, 0\nmov bx, 0\ndiv bx", "a divide by zero"),
        ("mov ah, 3Fh\nmov bx, 0\nint 21h", "a read from device handle 0"),
        ("jmp $", "no end after"),
    ]

    def test_what_it_does_not_know_is_refused(self):
        for source, why in self.CASES:
            with self.subTest(source=source):
                with self.assertRaisesRegex(count8086.Refusal, why):
                    self.run_com(source + "\n" + EXIT)


class SmallDos(Scratch):
    def test_files_over_the_host_folder(self):
        # Each check that fails ends the program with its own status, BP.
        source = """
            mov ax, 3D00h           ; a missing file: carry, AX 2
            mov dx, missing
            int 21h
            mov bp, 1
            jnc fail
            cmp ax, 2
            jne fail
            mov ah, 3Ch             ; created in the folder "sub", any case
            xor cx, cx
            mov dx, made
            int 21h
            mov bp, 2
            jc fail
            mov si, ax
            mov bx, si              ; a disk file's device information
            mov ax, 4400h
            int 21h
            mov bp, 3
            test dl, 80h
            jnz fail
            mov bx, si              ; "hello", then "EL" over bytes 1 and 2
            mov ah, 40h
            mov cx, 5
            mov dx, text
            int 21h
            mov ax, 4200h
            xor cx, cx
            mov dx, 1
            int 21h
            mov ah, 40h
            mov cx, 2
            mov dx, upper
            int 21h
            mov ah, 3Eh
            int 21h
            mov ax, 3D00h           ; all 5 bytes, asked for 10
            mov dx, made
            int 21h
            mov bx, ax
            mov ah, 3Fh
            mov cx, 10
            mov dx, got
            int 21h
            cmp ax, 5
            mov bp, 4
            jne fail
            mov ax, 4400h           ; standard output is the console
            mov bx, 1
            int 21h
            mov bp, 5
            cmp dx, 80D3h
            jne fail
            mov ah, 40h
            mov cx, 3
            mov dx, got
            int 21h
            mov ax, 4C00h
            int 21h
        fail:
            mov ax, bp
            mov ah, 4Ch
            int 21h
        missing: db "NONE.TXT", 0
        made:    db "SUB\\new.txt", 0
        text:    db "hello"
        upper:   db "EL"
        got:     times 10 db 0
        """
        os.makedirs(os.path.join(self.folder, "sub"))
        r = self.run_com(source)
        self.assertEqual(r["status"], 0)
        self.assertEqual(r["output"], b"hEL")
        with open(os.path.join(self.folder, "sub", "NEW.TXT"), "rb") as f:
            self.assertEqual(f.read(), b"hELlo")
        self.assertEqual([ax >> 8 for ax in r["dos_trace"][:3]],
                         [0x3D, 0x3C, 0x44])


class TalmoCom(Scratch):
    def run_talmo(self):
        return count8086.run(TALMO_COM, self.folder, ["WC", "fdsw", "3", "2"])

    def test_a_first_and_a_steady_run_write_the_example_batch(self):
        with open(os.path.join(self.folder, "DOBBS.BAT"), "wb") as f:
            f.write(b"1 16800 x 2 y /ARQ\r\n")
        os.makedirs(os.path.join(self.folder, "WC"))
        for run in ("first", "steady"):
            with self.subTest(run=run):
                r = self.run_talmo()
                self.assertEqual(r["status"], 0)
                with open(os.path.join(self.folder, "WC", "DOWC2.BAT"),
                          "rb") as f:
                    self.assertEqual(f.read().split(b"\r\n")[:2], [
                        b"@ECHO OFF", b"WILDCAT /B 19200MNP 2 /T"])

    def test_a_stop_shows_its_number_on_the_screen(self):
        r = self.run_talmo()  # no drop file
        self.assertEqual(r["status"], 53)
        self.assertIn(b"Error 53 at pgm-ctr:", r["screen"])


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: count8086_test.py TALMO.COM")
    TALMO_COM = sys.argv.pop(1)
    unittest.main()
