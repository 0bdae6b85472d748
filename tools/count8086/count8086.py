#!/usr/bin/env python3
"""count8086 - runs a DOS .COM program on a model of the 8086 and counts its
instructions and its clocks, as Intel's published 8086 timings give them.

The model is an interpreter of its own, not an emulator's processor: it
decodes the 8086 instructions that TALMO.COM and bench/'s programs use, and
refuses every other byte it meets, so that a count never rests on a guess.
It is the 8086's instruction set, not a later processor's: PUSH SP pushes
the value SP has after the push, shifts take all of CL, PUSHF gives the top
four flag bits set, and the bytes that the 186 made new instructions are
refused. (An emulator's x86, such as unicorn's, is a 386 or later in 16-bit
mode, whose PUSH SP, shift counts and new opcodes are not the 8086's, and
counts no clocks: these would need a decoder of their own all the same.)

Clocks, from the 8086's instruction timing table, are the base clocks of
each form, the effective-address clocks of its memory operand (5 to 12,
and 2 for a segment override), 4 for each word moved to or from an odd
address, and each repetition of a string instruction. A time that the
table gives as a range (MUL, IMUL, DIV, IDIV) is counted at its top. An
INT is its 51 clocks: the work of DOS and the BIOS is not the program's.

DOS and the BIOS are a small model too: the int 21h services these
programs make (30h, 25h, 35h, 3Ch, 3Dh, 3Eh, 3Fh, 40h, 42h, 4400h, 4401h,
4Ch, 59h) over a host folder that stands for the current folder of drive
C:, int 10h 02h and 03h, int 16h 01h (no key is ever waiting) and the
speaker's port 61h. Any other call or port is refused.

Usage: count8086.py [--map MAP] [--routines N] FOLDER PROGRAM.COM [ARG...]
  runs PROGRAM.COM with the command tail ARG... in FOLDER and prints its
  counts; with --map (NASM's map of the program), also the N routines
  whose clocks, with what they call, are the most.
"""
import argparse
import os
import re
import sys


class Refusal(Exception):
    """The program did something the model does not know."""


# ---------------------------------------------------------------------------
# Clocks of Intel's 8086 timing table.

# Effective-address clocks by r/m, for mod 0 and for mod 1 or 2.
EA_NO_DISP = [7, 8, 8, 7, 5, 5, 6, 5]   # mod 0 r/m 6 is disp16: 6
EA_DISP = [11, 12, 12, 11, 9, 9, 9, 9]
SEGMENT_OVERRIDE = 2
ODD_WORD = 4
# Base clocks of the eight ALU operations (ADD OR ADC SBB AND SUB XOR CMP)
# as reg,reg / reg,mem / mem,reg / reg,imm / mem,imm / acc,imm.
ALU = {"rr": 3, "rm": 9, "mr": 16, "ri": 4, "mi": 17, "ai": 4}
CMP = {"rr": 3, "rm": 9, "mr": 9, "ri": 4, "mi": 10, "ai": 4}
# F6/F7 /4../7 by width: register, memory (top of the published range).
MULDIV = {(4, 0): (77, 83), (4, 1): (133, 139),      # MUL
          (5, 0): (98, 104), (5, 1): (154, 160),     # IMUL
          (6, 0): (90, 96), (6, 1): (162, 168),      # DIV
          (7, 0): (112, 118), (7, 1): (184, 190)}    # IDIV
# String instructions: once, and each repetition under REP (after 9).
STRING = {0xA4: (18, 17), 0xA5: (18, 17), 0xA6: (22, 22), 0xA7: (22, 22),
          0xAA: (11, 10), 0xAB: (11, 10), 0xAC: (12, 13), 0xAD: (12, 13),
          0xAE: (15, 15), 0xAF: (15, 15)}
REP_START = 9

PARITY = [1 - bin(i).count("1") % 2 for i in range(256)]
ES, CS, SS, DS = range(4)
AX, CX, DX, BX, SP, BP, SI, DI = range(8)
AH = 4                        # in the byte registers AL, CL, DL, BL, AH, ...
CF, PF, AF, ZF, SF, TF, IF, DF, OF = 0, 2, 4, 6, 7, 8, 9, 10, 11

MEMORY = 1 << 20
PSP_SEGMENT = 0x1000          # where the small DOS loads the program
BIOS_DATA = 0x400
VIDEO = 0xB8000               # the colour text screen
STEP_LIMIT = 5_000_000        # a run that never ends is refused


class Machine:
    """The 8086: registers, flags, 1 MiB of memory, and the counts."""

    def __init__(self):
        self.mem = bytearray(MEMORY)
        self.r = [0] * 8
        self.s = [0] * 4
        self.ip = 0
        self.f = {CF: 0, PF: 0, AF: 0, ZF: 0, SF: 0, TF: 0, IF: 1, DF: 0,
                  OF: 0}
        self.instructions = 0
        self.clocks = 0
        self.repeats = 0       # repetitions of string instructions
        self.interrupts = {}   # vector -> handler(machine)
        self.ports = {0x61: 0}  # the speaker's port, the only one known
        # With a profile: on_step after each instruction, with its address
        # and the clocks before it, and on_call after a call.
        self.on_step = self.on_call = self.event = None

    # Registers -----------------------------------------------------------
    def reg8(self, n):
        v = self.r[n & 3]
        return v >> 8 if n & 4 else v & 0xFF

    def set_reg8(self, n, v):
        i = n & 3
        if n & 4:
            self.r[i] = (self.r[i] & 0x00FF) | (v & 0xFF) << 8
        else:
            self.r[i] = (self.r[i] & 0xFF00) | (v & 0xFF)

    def reg(self, n, w):
        return self.r[n] if w else self.reg8(n)

    def set_reg(self, n, w, v):
        if w:
            self.r[n] = v & 0xFFFF
        else:
            self.set_reg8(n, v)

    def flags_word(self):
        v = 0xF002                   # the 8086's bits 12-15 and 1 are set
        for bit, on in self.f.items():
            v |= on << bit
        return v

    def set_flags_word(self, v):
        for bit in self.f:
            self.f[bit] = v >> bit & 1

    # Memory ----------------------------------------------------------------
    def addr(self, seg, off):
        return ((self.s[seg] << 4) + (off & 0xFFFF)) & (MEMORY - 1)

    def read8(self, seg, off):
        return self.mem[self.addr(seg, off)]

    def write8(self, seg, off, v):
        self.mem[self.addr(seg, off)] = v & 0xFF

    def read16(self, seg, off):
        if off & 1:
            self.clocks += ODD_WORD
        return self.read8(seg, off) | self.read8(seg, off + 1) << 8

    def write16(self, seg, off, v):
        if off & 1:
            self.clocks += ODD_WORD
        self.write8(seg, off, v)
        self.write8(seg, off + 1, v >> 8)

    def read(self, seg, off, w):
        return self.read16(seg, off) if w else self.read8(seg, off)

    def write(self, seg, off, w, v):
        if w:
            self.write16(seg, off, v)
        else:
            self.write8(seg, off, v)

    def fetch8(self):
        v = self.mem[self.addr(CS, self.ip)]
        self.ip = (self.ip + 1) & 0xFFFF
        return v

    def fetch16(self):
        return self.fetch8() | self.fetch8() << 8

    def fetch(self, w):
        return self.fetch16() if w else self.fetch8()

    def push(self, v):
        self.r[SP] = (self.r[SP] - 2) & 0xFFFF
        self.write16(SS, self.r[SP], v)

    def pop(self):
        v = self.read16(SS, self.r[SP])
        self.r[SP] = (self.r[SP] + 2) & 0xFFFF
        return v

    # Flags -----------------------------------------------------------------
    def set_szp(self, w, v):
        top = 0x8000 if w else 0x80
        v &= 0xFFFF if w else 0xFF
        self.f[ZF] = int(v == 0)
        self.f[SF] = int(bool(v & top))
        self.f[PF] = PARITY[v & 0xFF]

    def alu(self, op, w, a, b):
        """ADD OR ADC SBB AND SUB XOR CMP (op 0..7); the result."""
        mask, top = (0xFFFF, 0x8000) if w else (0xFF, 0x80)
        if op in (1, 4, 6):
            v = a | b if op == 1 else a & b if op == 4 else a ^ b
            self.f[CF] = self.f[OF] = self.f[AF] = 0
        elif op in (0, 2):
            c = self.f[CF] if op == 2 else 0
            full = a + b + c
            v = full & mask
            self.f[CF] = int(full > mask)
            self.f[OF] = int(bool(~(a ^ b) & (a ^ v) & top))
            self.f[AF] = int(bool((a ^ b ^ v) & 0x10))
        else:
            c = self.f[CF] if op == 3 else 0
            full = a - b - c
            v = full & mask
            self.f[CF] = int(full < 0)
            self.f[OF] = int(bool((a ^ b) & (a ^ v) & top))
            self.f[AF] = int(bool((a ^ b ^ v) & 0x10))
        self.set_szp(w, v)
        return v & mask

    # Operands --------------------------------------------------------------
    def modrm(self, seg_override):
        """Decodes a ModRM byte: (mod, reg, rm, seg, offset, EA clocks);
        seg and offset are None for a register operand."""
        b = self.fetch8()
        mod, reg, rm = b >> 6, b >> 3 & 7, b & 7
        if mod == 3:
            return mod, reg, rm, None, None, 0
        if mod == 0 and rm == 6:
            off, ea, seg = self.fetch16(), 6, DS
        else:
            r = self.r
            base = [r[BX] + r[SI], r[BX] + r[DI], r[BP] + r[SI],
                    r[BP] + r[DI], r[SI], r[DI], r[BP], r[BX]][rm]
            seg = SS if rm in (2, 3, 6) else DS
            if mod == 0:
                off, ea = base, EA_NO_DISP[rm]
            elif mod == 1:
                d = self.fetch8()
                off, ea = base + (d - 256 if d & 0x80 else d), EA_DISP[rm]
            else:
                off, ea = base + self.fetch16(), EA_DISP[rm]
        if seg_override is not None:
            seg, ea = seg_override, ea + SEGMENT_OVERRIDE
        return mod, reg, rm, seg, off & 0xFFFF, ea

    # Running ---------------------------------------------------------------
    def refuse(self, start, what):
        raise Refusal("%s at %04X:%04X" % (what, self.s[CS], start))

    def step(self):
        start = self.ip
        seg_override = rep = None
        while True:
            op = self.fetch8()
            if op in (0x26, 0x2E, 0x36, 0x3E):
                seg_override = (op >> 3) & 3
                continue
            if op in (0xF2, 0xF3):
                rep = op
                continue
            break
        if rep is not None and op not in STRING:
            self.refuse(start, "REP before %02Xh" % op)
        before = self.clocks
        clocks = self.execute(op, start, seg_override, rep)
        self.instructions += 1
        self.clocks += clocks
        if self.on_step:
            self.on_step(self, start, before)
            if self.event:
                self.event(self, before)
                self.event = None

    def execute(self, op, start, so, rep):
        r, f = self.r, self.f
        if op < 0x40 and op & 7 < 6:          # ALU in its six forms
            alu_op, form = op >> 3, op & 7
            table = CMP if alu_op == 7 else ALU
            w = form & 1
            if form >= 4:                       # AL/AX, immediate
                v = self.alu(alu_op, w, self.reg(AX, w), self.fetch(w))
                if alu_op != 7:
                    self.set_reg(AX, w, v)
                return table["ai"]
            mod, reg, rm, seg, off, ea = self.modrm(so)
            to_reg = form & 2
            if seg is None:
                a, b = (reg, rm) if to_reg else (rm, reg)
                v = self.alu(alu_op, w, self.reg(a, w), self.reg(b, w))
                if alu_op != 7:
                    self.set_reg(a, w, v)
                return table["rr"]
            m = self.read(seg, off, w)
            if to_reg:
                v = self.alu(alu_op, w, self.reg(reg, w), m)
                if alu_op != 7:
                    self.set_reg(reg, w, v)
                return table["rm"] + ea
            v = self.alu(alu_op, w, m, self.reg(reg, w))
            if alu_op != 7:
                self.write(seg, off, w, v)
            return table["mr"] + ea
        if op in (0x06, 0x0E, 0x16, 0x1E):     # PUSH segment register
            self.push(self.s[op >> 3])
            return 10
        if op in (0x07, 0x17, 0x1F):            # POP segment register
            self.s[op >> 3] = self.pop()
            return 8
        if 0x40 <= op < 0x50:                   # INC, DEC reg16
            cf = f[CF]
            r[op & 7] = self.alu(0 if op < 0x48 else 5, 1, r[op & 7], 1)
            f[CF] = cf
            return 2
        if 0x50 <= op < 0x58:                   # PUSH reg16
            if op == 0x54:                      # the 8086 pushes SP - 2
                r[SP] = (r[SP] - 2) & 0xFFFF
                self.write16(SS, r[SP], r[SP])
            else:
                self.push(r[op & 7])
            return 11
        if 0x58 <= op < 0x60:                   # POP reg16
            r[op & 7] = self.pop()
            return 8
        if 0x70 <= op < 0x80:                   # Jcc short
            d = self.fetch8()
            if self.condition(op & 0xF):
                self.ip = (self.ip + (d - 256 if d & 0x80 else d)) & 0xFFFF
                return 16
            return 4
        if 0x80 <= op <= 0x83:                  # ALU r/m, immediate
            w = op & 1
            mod, reg, rm, seg, off, ea = self.modrm(so)
            if op == 0x82:
                self.refuse(start, "opcode 82h")
            if op == 0x83:
                i = self.fetch8()
                i = (i | 0xFF00) if i & 0x80 else i
            else:
                i = self.fetch(w)
            table = CMP if reg == 7 else ALU
            if seg is None:
                v = self.alu(reg, w, self.reg(rm, w), i)
                if reg != 7:
                    self.set_reg(rm, w, v)
                return table["ri"]
            v = self.alu(reg, w, self.read(seg, off, w), i)
            if reg != 7:
                self.write(seg, off, w, v)
            return table["mi"] + ea
        if op in (0x84, 0x85):                  # TEST r/m, reg
            w = op & 1
            mod, reg, rm, seg, off, ea = self.modrm(so)
            a = self.reg(rm, w) if seg is None else self.read(seg, off, w)
            self.alu(4, w, a, self.reg(reg, w))
            return 3 if seg is None else 9 + ea
        if op in (0x86, 0x87):                  # XCHG r/m, reg
            w = op & 1
            mod, reg, rm, seg, off, ea = self.modrm(so)
            a = self.reg(reg, w)
            if seg is None:
                self.set_reg(reg, w, self.reg(rm, w))
                self.set_reg(rm, w, a)
                return 4
            self.set_reg(reg, w, self.read(seg, off, w))
            self.write(seg, off, w, a)
            return 17 + ea
        if 0x88 <= op <= 0x8B:                  # MOV r/m, reg and back
            w = op & 1
            mod, reg, rm, seg, off, ea = self.modrm(so)
            if seg is None:
                if op & 2:
                    self.set_reg(reg, w, self.reg(rm, w))
                else:
                    self.set_reg(rm, w, self.reg(reg, w))
                return 2
            if op & 2:
                self.set_reg(reg, w, self.read(seg, off, w))
                return 8 + ea
            self.write(seg, off, w, self.reg(reg, w))
            return 9 + ea
        if op in (0x8C, 0x8E):                  # MOV r/m16, sreg and back
            mod, reg, rm, seg, off, ea = self.modrm(so)
            if reg > 3 or (op == 0x8E and reg == CS):
                self.refuse(start, "segment register %d" % reg)
            if op == 0x8C:
                if seg is None:
                    r[rm] = self.s[reg]
                    return 2
                self.write16(seg, off, self.s[reg])
                return 9 + ea
            self.s[reg] = r[rm] if seg is None else self.read16(seg, off)
            return 2 if seg is None else 8 + ea
        if op == 0x8D:                          # LEA
            mod, reg, rm, seg, off, ea = self.modrm(None)
            if seg is None:
                self.refuse(start, "LEA of a register")
            r[reg] = off
            return 2 + ea
        if op == 0x8F:                          # POP r/m16
            mod, reg, rm, seg, off, ea = self.modrm(so)
            if reg != 0:
                self.refuse(start, "opcode 8Fh /%d" % reg)
            v = self.pop()
            if seg is None:
                r[rm] = v
                return 8
            self.write16(seg, off, v)
            return 17 + ea
        if 0x90 <= op < 0x98:                   # XCHG AX, reg16 (90: NOP)
            r[AX], r[op & 7] = r[op & 7], r[AX]
            return 3
        if op == 0x98:                          # CBW
            r[AX] = (r[AX] | 0xFF00) if r[AX] & 0x80 else r[AX] & 0xFF
            return 2
        if op == 0x99:                          # CWD
            r[DX] = 0xFFFF if r[AX] & 0x8000 else 0
            return 5
        if op == 0x9C:                          # PUSHF
            self.push(self.flags_word())
            return 10
        if op == 0x9D:                          # POPF
            self.set_flags_word(self.pop())
            return 8
        if op == 0x9E:                          # SAHF: S, Z, A, P, C
            ah = self.reg8(AH)
            for bit in self.f:
                if bit < 8:
                    self.f[bit] = ah >> bit & 1
            return 4
        if op == 0x9F:                          # LAHF
            self.set_reg8(AH, self.flags_word() & 0xFF)
            return 4
        if 0xA0 <= op <= 0xA3:                  # MOV AL/AX, [disp16]
            w, off = op & 1, self.fetch16()
            seg = DS if so is None else so
            if op & 2:
                self.write(seg, off, w, self.reg(AX, w))
            else:
                self.set_reg(AX, w, self.read(seg, off, w))
            return 10 + (0 if so is None else SEGMENT_OVERRIDE)
        if op in STRING:
            return self.string(op, so, rep)
        if op in (0xA8, 0xA9):                  # TEST AL/AX, immediate
            w = op & 1
            self.alu(4, w, self.reg(AX, w), self.fetch(w))
            return 4
        if 0xB0 <= op < 0xC0:                   # MOV reg, immediate
            w = op >> 3 & 1
            self.set_reg(op & 7, w, self.fetch(w))
            return 4
        if op in (0xC2, 0xC3):                  # RET near
            n = self.fetch16() if op == 0xC2 else 0
            self.ip = self.pop()
            r[SP] = (r[SP] + n) & 0xFFFF
            return 12 if op == 0xC2 else 8
        if op in (0xC6, 0xC7):                  # MOV r/m, immediate
            w = op & 1
            mod, reg, rm, seg, off, ea = self.modrm(so)
            if reg != 0:
                self.refuse(start, "opcode %02Xh /%d" % (op, reg))
            i = self.fetch(w)
            if seg is None:
                self.set_reg(rm, w, i)
                return 4
            self.write(seg, off, w, i)
            return 10 + ea
        if op == 0xCD:                          # INT n
            n = self.fetch8()
            handler = self.interrupts.get(n)
            if handler is None:
                self.refuse(start, "int %02Xh" % n)
            handler(self)
            return 51
        if 0xD0 <= op <= 0xD3:                  # shifts and rotates
            return self.shift(op, so, start)
        if op == 0xE3:                          # JCXZ
            d = self.fetch8()
            if r[CX] == 0:
                self.ip = (self.ip + (d - 256 if d & 0x80 else d)) & 0xFFFF
                return 18
            return 6
        if op == 0xE8:                          # CALL near
            d = self.fetch16()
            self.push(self.ip)
            self.ip = (self.ip + d) & 0xFFFF
            self.event = self.on_call
            return 19
        if op == 0xE9:                          # JMP near
            d = self.fetch16()
            self.ip = (self.ip + d) & 0xFFFF
            return 15
        if op == 0xEB:                          # JMP short
            d = self.fetch8()
            self.ip = (self.ip + (d - 256 if d & 0x80 else d)) & 0xFFFF
            return 15
        if op in (0xEC, 0xEE):                  # IN AL, DX and OUT DX, AL
            if r[DX] not in self.ports:
                self.refuse(start, "port %04Xh" % r[DX])
            if op == 0xEC:
                self.set_reg8(AX, self.ports[r[DX]])
            else:
                self.ports[r[DX]] = r[AX] & 0xFF
            return 8
        if op in (0xF5, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD):
            bit, value = {0xF5: (CF, 1 - f[CF]), 0xF8: (CF, 0),
                          0xF9: (CF, 1), 0xFA: (IF, 0), 0xFB: (IF, 1),
                          0xFC: (DF, 0), 0xFD: (DF, 1)}[op]
            f[bit] = value
            return 2
        if op in (0xF6, 0xF7):
            return self.group3(op, so, start)
        if op in (0xFE, 0xFF):
            return self.group45(op, so, start)
        self.refuse(start, "opcode %02Xh" % op)

    def condition(self, cc):
        f = self.f
        v = [f[OF], f[CF], f[ZF], f[CF] | f[ZF], f[SF], f[PF],
             f[SF] ^ f[OF], (f[SF] ^ f[OF]) | f[ZF]][cc >> 1]
        return bool(v) != bool(cc & 1)

    def string(self, op, so, rep):
        once, each = STRING[op]
        w = op & 1
        size = 2 if w else 1
        seg = DS if so is None else so
        step = -size if self.f[DF] else size
        r = self.r
        clocks = 0 if so is None else SEGMENT_OVERRIDE
        if rep is None:
            count = 1
            clocks += once
        else:
            count = r[CX]
            clocks += REP_START
        compares = op in (0xA6, 0xA7, 0xAE, 0xAF)
        done = 0
        while done < count:
            if op in (0xA4, 0xA5):
                self.write(ES, r[DI], w, self.read(seg, r[SI], w))
            elif op in (0xAA, 0xAB):
                self.write(ES, r[DI], w, self.reg(AX, w))
            elif op in (0xAC, 0xAD):
                self.set_reg(AX, w, self.read(seg, r[SI], w))
            elif op in (0xA6, 0xA7):
                self.alu(7, w, self.read(seg, r[SI], w),
                         self.read(ES, r[DI], w))
            else:
                self.alu(7, w, self.reg(AX, w), self.read(ES, r[DI], w))
            if op not in (0xAA, 0xAB, 0xAE, 0xAF):
                r[SI] = (r[SI] + step) & 0xFFFF
            if op not in (0xAC, 0xAD):
                r[DI] = (r[DI] + step) & 0xFFFF
            done += 1
            if rep is not None:
                r[CX] = (r[CX] - 1) & 0xFFFF
                clocks += each
                self.repeats += 1
                if compares and self.f[ZF] != (rep == 0xF3):
                    break
        return clocks

    def shift(self, op, so, start):
        w = op & 1
        mod, kind, rm, seg, off, ea = self.modrm(so)
        if kind == 6:
            self.refuse(start, "shift /6")
        n = self.reg8(CX) if op & 2 else 1
        v = self.reg(rm, w) if seg is None else self.read(seg, off, w)
        bits, f = (16 if w else 8), self.f
        mask, top = (1 << bits) - 1, 1 << (bits - 1)
        for _ in range(n):
            if kind == 0:                       # ROL
                c = v >> (bits - 1)
                v = (v << 1 | c) & mask
            elif kind == 1:                     # ROR
                c = v & 1
                v = v >> 1 | c << (bits - 1)
            elif kind == 2:                     # RCL
                c = v >> (bits - 1)
                v = (v << 1 | f[CF]) & mask
            elif kind == 3:                     # RCR
                c = v & 1
                v = v >> 1 | f[CF] << (bits - 1)
            elif kind == 4:                     # SHL
                c = v >> (bits - 1)
                v = (v << 1) & mask
            elif kind == 5:                     # SHR
                c = v & 1
                v >>= 1
            else:                               # SAR
                c = v & 1
                v = v >> 1 | (v & top)
            f[CF] = c
            if kind >= 4:
                self.set_szp(w, v)
            if kind in (0, 2, 4):
                f[OF] = int(bool(v & top)) ^ c
            elif kind in (1, 3):
                f[OF] = int(bool(v & top)) ^ int(bool(v & (top >> 1)))
            else:
                f[OF] = 0 if kind == 7 else int(bool(v & top)) ^ int(
                    bool((v << 1) & top))
        if seg is None:
            self.set_reg(rm, w, v)
            clocks = 2 if not op & 2 else 8 + 4 * n
        else:
            self.write(seg, off, w, v)
            clocks = 15 + ea if not op & 2 else 20 + ea + 4 * n
        return clocks

    def group3(self, op, so, start):
        w = op & 1
        mod, kind, rm, seg, off, ea = self.modrm(so)
        v = self.reg(rm, w) if seg is None else self.read(seg, off, w)
        mask = 0xFFFF if w else 0xFF
        f, r = self.f, self.r
        if kind == 0:                           # TEST r/m, immediate
            self.alu(4, w, v, self.fetch(w))
            return 5 if seg is None else 11 + ea
        if kind == 1:
            self.refuse(start, "opcode %02Xh /1" % op)
        if kind in (2, 3):                      # NOT, NEG
            if kind == 2:
                res = ~v & mask
            else:
                res = self.alu(5, w, 0, v)
            if seg is None:
                self.set_reg(rm, w, res)
                return 3
            self.write(seg, off, w, res)
            return 16 + ea
        reg_clocks, mem_clocks = MULDIV[(kind, w)]
        clocks = reg_clocks if seg is None else mem_clocks + ea
        bits = 16 if w else 8
        if kind in (4, 5):                      # MUL, IMUL
            a = self.reg(AX, w)
            if kind == 5:
                a, v = signed(a, bits), signed(v, bits)
            p = (a * v) & ((1 << 2 * bits) - 1)
            low, high = p & mask, p >> bits
            if w:
                r[AX], r[DX] = low, high
            else:
                r[AX] = p
            if kind == 4:
                wide = high != 0
            else:
                wide = signed(p, 2 * bits) != signed(low, bits)
            f[CF] = f[OF] = int(wide)
            return clocks
        if v == 0:
            self.refuse(start, "a divide by zero")
        n = (r[DX] << 16 | r[AX]) if w else r[AX]
        if kind == 6:
            q, m = divmod(n, v)
            if q > mask:
                self.refuse(start, "a divide overflow")
        else:
            n, v = signed(n, 2 * bits), signed(v, bits)
            q = abs(n) // abs(v) * (1 if (n < 0) == (v < 0) else -1)
            m = n - q * v
            if not -(1 << (bits - 1)) < q < 1 << (bits - 1):
                self.refuse(start, "a divide overflow")
        if w:
            r[AX], r[DX] = q & mask, m & mask
        else:
            r[AX] = (m & mask) << 8 | (q & mask)
        return clocks

    def group45(self, op, so, start):
        w = op & 1
        mod, kind, rm, seg, off, ea = self.modrm(so)
        if kind in (0, 1):                      # INC, DEC r/m
            v = self.reg(rm, w) if seg is None else self.read(seg, off, w)
            cf = self.f[CF]
            v = self.alu(0 if kind == 0 else 5, w, v, 1)
            self.f[CF] = cf
            if seg is None:
                self.set_reg(rm, w, v)
                return 3
            self.write(seg, off, w, v)
            return 15 + ea
        if not w or kind not in (2, 4, 6):
            self.refuse(start, "opcode %02Xh /%d" % (op, kind))
        v = self.r[rm] if seg is None else self.read16(seg, off)
        if kind == 2:                           # CALL near r/m16
            self.push(self.ip)
            self.ip = v
            self.event = self.on_call
            return 16 if seg is None else 21 + ea
        if kind == 4:                           # JMP near r/m16
            self.ip = v
            return 11 if seg is None else 18 + ea
        self.push(v)                            # PUSH r/m16
        return 11 if seg is None else 16 + ea


def signed(v, bits):
    return v - (1 << bits) if v & (1 << (bits - 1)) else v


# ---------------------------------------------------------------------------
# The small DOS, over a host folder.

DOS_VERSION = 0x0005              # DOS 5.0: AL major, AH minor
CON_INFO = 0x80D3                 # a console handle's device information
FILE_NOT_FOUND, PATH_NOT_FOUND, ACCESS_DENIED, BAD_HANDLE = 2, 3, 5, 6
STANDARD_HANDLES = 5


class Dos:
    """Runs a .COM program in the host folder; the int 21h services it
    makes, counted, and what it writes to standard output and error."""

    def __init__(self, folder):
        self.folder = folder
        # handle -> [host file, device information, may read, may write]
        self.files = {}
        self.calls = []           # AX of each call
        self.last_error = 0
        self.output = bytearray()
        self.status = None

    def host_path(self, name):
        """The host path of a DOS name relative to the current folder,
        each part matched without regard to case, a missing one named in
        capitals, as DOS names what it creates. (path, folder exists)"""
        if not name or ":" in name or name.startswith("\\"):
            raise Refusal("the small DOS takes only relative names: %r"
                          % name)
        parts = name.split("\\")
        for part in parts:
            # DOS would cut a longer part to 8.3, and match a wildcard.
            base, _, ext = part.partition(".")
            if not 0 < len(base) <= 8 or len(ext) > 3 or "." in ext or \
                    any(c in part for c in "*?/"):
                raise Refusal("the small DOS takes no name %r" % name)
        here = self.folder
        for i, part in enumerate(parts):
            match = [e for e in os.listdir(here)
                     if e.upper() == part.upper()] if os.path.isdir(here) \
                else []
            here = os.path.join(here, match[0] if match else part.upper())
            if not match and i < len(parts) - 1:
                return here, False
        return here, True

    def string_at(self, m, off):
        name = bytearray()
        while m.read8(DS, off + len(name)) != 0:
            name.append(m.read8(DS, off + len(name)))
        return name.decode("latin-1")

    def fail(self, m, code):
        self.last_error = code
        m.r[AX] = code
        m.f[CF] = 1

    def new_handle(self, m, host, reads, writes):
        n = STANDARD_HANDLES
        while n in self.files:
            n += 1
        # On drive C:, not written yet.
        self.files[n] = [host, 0x0042, reads, writes]
        m.r[AX] = n
        m.f[CF] = 0

    def int21(self, m):
        r = m.r
        self.calls.append(r[AX])
        ah, al = r[AX] >> 8, r[AX] & 0xFF
        if ah == 0x30:
            r[AX], r[BX], r[CX] = DOS_VERSION, 0, 0
        elif ah == 0x25:
            m.mem[al * 4:al * 4 + 4] = bytes([
                r[DX] & 0xFF, r[DX] >> 8, m.s[DS] & 0xFF, m.s[DS] >> 8])
        elif ah == 0x35:
            v = m.mem[al * 4:al * 4 + 4]
            r[BX], m.s[ES] = v[0] | v[1] << 8, v[2] | v[3] << 8
        elif ah in (0x3C, 0x3D):
            self.open(m, ah, al)
        elif ah == 0x3E:
            if self.handle(m) is not None:
                entry = self.files.pop(r[BX], None)
                if entry and entry[0]:
                    entry[0].close()
        elif ah == 0x3F:
            entry = self.handle(m, 2)
            if entry is not None:
                if entry[0] is None:
                    raise Refusal("a read from device handle %d" % r[BX])
                data = entry[0].read(r[CX])
                m.mem[m.addr(DS, r[DX]):m.addr(DS, r[DX]) + len(data)] = data
                r[AX] = len(data)
        elif ah == 0x40:
            entry = self.handle(m, 3)
            if entry is not None:
                start = m.addr(DS, r[DX])
                data = bytes(m.mem[start:start + r[CX]])
                if entry[0] is None:
                    self.output += data
                elif data:
                    entry[0].write(data)
                    entry[1] &= ~0x40
                else:
                    entry[0].truncate()
                r[AX] = len(data)
        elif ah == 0x42:
            entry = self.handle(m)
            if entry is not None:
                if entry[0] is None or al > 2:
                    raise Refusal("int 21h 42h mode %d on handle %d"
                                  % (al, r[BX]))
                pos = entry[0].seek(signed(r[CX] << 16 | r[DX], 32), al)
                r[AX], r[DX] = pos & 0xFFFF, pos >> 16
        elif r[AX] == 0x4400:
            entry = self.handle(m)
            if entry is not None:
                r[DX] = entry[1]
        elif r[AX] == 0x4401:
            entry = self.handle(m)
            if entry is not None:
                if not entry[1] & 0x80 or r[DX] >> 8:
                    raise Refusal("int 21h 4401h with %04Xh on handle %d"
                                  % (r[DX], r[BX]))
                entry[1] = (entry[1] & 0xFF00) | r[DX]
        elif ah == 0x4C:
            self.status = al
        elif r[AX] == 0x5900:
            r[AX], r[BX], r[CX] = self.last_error, 0x0D01, 0x0200
        else:
            raise Refusal("int 21h service %04Xh" % r[AX])

    def handle(self, m, access=None):
        """The entry of handle BX with carry clear, or None after failing
        the call: an invalid handle, or one not open for the access (2 for
        reading, 3 for writing) that it needs."""
        entry = self.files.get(m.r[BX])
        if entry is None:
            self.fail(m, BAD_HANDLE)
            return None
        if access is not None and not entry[access]:
            self.fail(m, ACCESS_DENIED)
            return None
        m.f[CF] = 0
        return entry

    def open(self, m, ah, al):
        name = self.string_at(m, m.r[DX])
        path, folder_exists = self.host_path(name)
        if ah == 0x3C:
            if m.r[CX] != 0:
                raise Refusal("int 21h 3Ch with attribute %04Xh" % m.r[CX])
            if not folder_exists:
                return self.fail(m, PATH_NOT_FOUND)
            return self.new_handle(m, open(path, "w+b"), True, True)
        # Read (0) or write (1); in the compatibility mode (0) or denying
        # others the writes (2), which keeps no one out of a DOS that runs
        # one program.
        access, sharing = al & 0x0F, al >> 4
        if access not in (0, 1) or sharing not in (0, 2):
            raise Refusal("int 21h 3Dh mode %02Xh" % al)
        if not folder_exists:
            return self.fail(m, PATH_NOT_FOUND)
        if not os.path.isfile(path):
            return self.fail(m, FILE_NOT_FOUND)
        self.new_handle(m, open(path, "rb" if access == 0 else "r+b"),
                        access == 0, access == 1)


def int10(m):
    ah = m.r[AX] >> 8
    if ah == 0x03:                  # the cursor: row 0, column 0
        m.r[CX], m.r[DX] = 0x0607, 0
    elif ah != 0x02:
        raise Refusal("int 10h service %02Xh" % ah)


def int16(m):
    ah = m.r[AX] >> 8
    if ah != 0x01:                  # 00h would wait for a key forever
        raise Refusal("int 16h service %02Xh" % ah)
    m.f[ZF] = 1                     # no key waiting


def bios_data(m):
    """A colour text screen, 80 by 25, page 0."""
    m.mem[BIOS_DATA + 0x49] = 3
    m.mem[BIOS_DATA + 0x4A] = 80
    m.mem[BIOS_DATA + 0x84] = 24


# ---------------------------------------------------------------------------
# A run, and where its clocks go.

class Routines:
    """Clocks by routine from NASM's map: each instruction's own, under the
    routine it lies in, and inclusive ones, with what the routine calls."""

    def __init__(self, map_file):
        self.starts = []
        in_text = False
        with open(map_file, encoding="latin-1") as f:
            for line in f:
                if line.startswith("---- Section"):
                    in_text = ".text" in line
                    continue
                parts = line.split()
                if not in_text or len(parts) != 3:
                    continue
                try:
                    address = int(parts[0], 16)
                except ValueError:
                    continue
                name = parts[2]
                # The translator names a file's own labels L<file>_: its
                # blocks and function ends are no routine, its functions
                # of internal linkage are; NASM's local labels hold a dot.
                own = re.match(r"L\d+_(.*)", name)
                if own:
                    name = own.group(1)
                    if re.match(r"BB\d|func_end\d", name):
                        continue
                if "." in name:
                    continue
                self.starts.append((address, name))
        if not self.starts:
            raise Refusal("%s names no routine in .text" % map_file)
        self.starts.sort()
        self.cache = {}
        self.own = {}           # routine -> clocks of its own instructions
        self.inclusive = {}
        self.calls = {}
        self.stack = []         # (routine, clocks at its call, its SP)
        self.active = {}

    def at(self, ip):
        name = self.cache.get(ip)
        if name is None:
            name = "(before the first routine)"
            for address, n in self.starts:
                if address > ip:
                    break
                name = n
            self.cache[ip] = name
        return name

    def stepped(self, m, ip, before):
        name = self.at(ip)
        self.own[name] = self.own.get(name, 0) + m.clocks - before

        # A routine's call ends when the word its call pushed is taken off
        # the stack: by its return, or by a helper that pops its return
        # address and jumps back (the translator's msp_save_N).
        while self.stack and m.r[SP] > self.stack[-1][2]:
            self.returned(m)

    # A call's clocks and its return's count as the routine's; a routine
    # that calls itself counts once, from its outermost call.
    def called(self, m, before, slot=None):
        name = self.at(m.ip)
        self.calls[name] = self.calls.get(name, 0) + 1
        self.stack.append((name, before, m.r[SP] if slot is None else slot))
        self.active[name] = self.active.get(name, 0) + 1

    def returned(self, m):
        name, start, _ = self.stack.pop()
        self.active[name] -= 1
        if self.active[name] == 0:
            self.inclusive[name] = self.inclusive.get(name, 0) + (
                m.clocks - start)

    def finish(self, m):
        while self.stack:
            self.returned(m)


def run(com_file, folder, args, map_file=None, step_limit=STEP_LIMIT):
    """Runs com_file with command tail args (a list of words) in folder;
    a dict of the counts, the exit status, what went to standard output
    and the characters of the text screen, and with map_file the routines'
    clocks. A run past step_limit instructions is refused."""
    with open(com_file, "rb") as f:
        image = f.read()
    if len(image) > 0xFF00 - 0x100:
        raise Refusal("%s is too large for a .COM program" % com_file)
    m = Machine()
    dos = Dos(folder)
    base = PSP_SEGMENT << 4
    m.mem[base:base + 2] = b"\xCD\x20"
    tail = (" " + " ".join(args)).encode("latin-1") if args else b""
    if len(tail) > 126:
        raise Refusal("a command tail of %d bytes" % len(tail))
    m.mem[base + 0x80] = len(tail)
    m.mem[base + 0x81:base + 0x82 + len(tail)] = tail + b"\r"
    m.mem[base + 0x100:base + 0x100 + len(image)] = image
    bios_data(m)
    m.s = [PSP_SEGMENT] * 4
    m.ip = 0x100
    m.r[SP] = 0xFFFE
    for n in (0, 1, 2, 3, 4):
        dos.files[n] = [None, CON_INFO if n < 3 else 0x80C0, True, True]
    m.interrupts = {0x21: dos.int21, 0x10: int10, 0x16: int16}
    routines = Routines(map_file) if map_file else None
    if routines:
        m.on_step = routines.stepped
        m.on_call = routines.called
        routines.called(m, 0, 0x10000)
        routines.calls[routines.at(m.ip)] = 0
    try:
        while dos.status is None:
            if m.instructions >= step_limit:
                raise Refusal("no end after %d instructions" % step_limit)
            m.step()
    finally:
        for entry in dos.files.values():
            if entry[0]:
                entry[0].close()
    result = {"status": dos.status, "instructions": m.instructions,
              "clocks": m.clocks, "dos_calls": len(dos.calls),
              "dos_trace": dos.calls,
              "repeats": m.repeats, "output": bytes(dos.output),
              "screen": bytes(m.mem[VIDEO:VIDEO + 80 * 25 * 2:2])}
    if routines:
        routines.finish(m)
        result["inclusive"] = routines.inclusive
        result["own"] = routines.own
        result["calls"] = routines.calls
    return result


def demangle(names):
    """Readable C++ names, by c++filt when it is there."""
    import shutil
    import subprocess
    if not shutil.which("c++filt"):
        return list(names)
    done = subprocess.run(["c++filt"], input="\n".join(names),
                          capture_output=True, text=True)
    out = done.stdout.splitlines()
    return out if len(out) == len(names) else list(names)


def top_routines(result, n):
    """The n routines with the most clocks with what they call, below the
    entry: [(clocks with what it calls, own clocks, calls, readable
    name)]."""
    total = result["clocks"]
    ranked = sorted(result["inclusive"].items(), key=lambda kv: -kv[1])
    ranked = [kv for kv in ranked if kv[1] < total][:n]
    names = demangle([name for name, _ in ranked])
    return [(clocks, result["own"].get(name, 0),
             result["calls"].get(name, 0), readable)
            for (name, clocks), readable in zip(ranked, names)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--map")
    parser.add_argument("--routines", type=int, default=20)
    parser.add_argument("folder")
    parser.add_argument("com")
    parser.add_argument("args", nargs="*")
    a = parser.parse_args()
    try:
        result = run(a.com, a.folder, a.args, a.map)
    except (Refusal, OSError) as e:
        sys.exit("count8086: %s" % e)
    print("status %d, %d instructions, %d clocks, %d DOS calls: %s" % (
        result["status"], result["instructions"], result["clocks"],
        result["dos_calls"], " ".join("%04X" % ax for ax in
                                      result["dos_trace"])))
    if a.map:
        total = result["clocks"]
        print("  with callees     own     calls  routine")
        for clocks, own, calls, name in top_routines(result, a.routines):
            print("  %5.1f%% %6.1f%% %7d  %s" % (
                100 * clocks / total, 100 * own / total, calls, name))


if __name__ == "__main__":
    main()
