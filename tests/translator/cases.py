#!/usr/bin/env python3
"""cases.py - the translator's test cases as MSP430 assembly, each a
function that loads its inputs, runs the instructions under test and
stores every result to memory, so that no case depends on how the
translator maps the registers.

  cases.py GROUP PART PARTS OUT.s OUT.json

writes part PART (from 0) of PARTS of the group's cases: OUT.s holds
RunCases, which calls every case, and the area (tarea, tsize bytes) that
the cases read and write; OUT.json names each word of the area. The
model runs every case first: a case it cannot run is refused here, at
build time. The groups:

  forms    every instruction and .b form with every addressing mode; a
           memory register indexed by twice and memory cleared in a row,
           with what lies between (BP and AX kept from one to the next)
  flags    every flag reader after every kind of flag setter, with
           operands at the carry, borrow, overflow, zero and sign edges
  keep     the flags kept across instructions that set none
  memory   the flags of setters that read or write memory
  random   short programs of random instructions, jumps, loops and flag
           reads
  join     readers after a label that every way reaches through the same
           kind of setter; a copy of R2 cleared from a register whose
           constant a call or a label's ways keep, or do not

(The runtime's routines have library.s and library.py instead, and
clang's own code judge.cc and judge.py.)

Exit status 0, or 1 with the reason on standard error.
"""

import itertools
import json
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from msp430 import Machine, ModelError, Program  # noqa: E402

REGS = list(range(4, 16))
SEED = 8086
EDGES16 = [0, 1, 2, 0x7FFF, 0x8000, 0x8001, 0xFFFF, 0xFFFE, 0x00FF,
           0x0100, 0xFF00, 0x1234, 0x00FE, 0x7F00]
EDGES8 = [0, 1, 0x7F, 0x80, 0x81, 0xFF, 0xFE, 0x40]
# Immediates: the constant generator's values first, as clang writes them.
IMMEDIATES16 = [0, 1, 2, 4, 8, -1, 255, 45, -48, 0x7FFF, -32768, 0x1234,
                10, -2]
IMMEDIATES8 = [0, 1, 2, 4, 8, -1, 45, 127, 128, 255, 0x30]
# cmp #b, a pairs that leave the flags in different states before the
# instruction under test: N, C Z, C V, N V, C.
PREFIXES = [(0, 1), (1, 1), (0x8000, 1), (0x7FFF, 0xFFFF), (5, 3)]

TWO = ["mov", "add", "addc", "sub", "subc", "cmp", "and", "bit", "bic",
       "bis", "xor"]
ONE = ["rra", "rrc", "sxt", "swpb", "clr", "tst", "inc", "incd", "dec",
       "decd", "inv", "rla"]
WORD_ONLY = {"sxt", "swpb", "incd", "decd"}
SRC_MODES = ["reg", "imm", "abs", "idx", "ind", "inc", "stk"]
DST_MODES = ["reg", "idx", "abs", "stk"]
# What the translator refuses and clang never emits for TALMO stays out:
# the symbolic mode (clang writes &sym), rla, and R2 read after xor, inv
# or rrc, whose V the 8086 keeps differently.
NOT_EMITTED = {"rla"}
NO_SR_AFTER = {"xor", "inv", "rrc"}
# Forms the translator refuses although clang may emit them: kept out of
# the tables until they translate. None today.
REFUSED = set()


def translatable(op, byte):
    """Whether a form is one to build: see NOT_EMITTED and REFUSED."""
    name = op + (".b" if byte else "")
    return op not in NOT_EMITTED and name not in REFUSED


def reg(n):
    return f"r{n}"


def imm(value):
    return f"#{value}"


def offset(label, k):
    return label if k == 0 else f"{label}{k:+d}"


class Case:
    """One case: its name, its lines (with {d} for its data, {r} for its
    results and {l} for a prefix of its own labels), its data words, and
    each result word's name and mask of the bits that count."""

    def __init__(self, name, lines, data=(), results=()):
        self.name = name
        self.lines = list(lines)
        self.data = list(data)
        self.results = list(results)


class Builder:
    """Puts a case together: the set-up, the instructions under test, the
    stores. Data words are the case's memory, results the stored values."""

    def __init__(self, name, sr=True):
        self.name = name
        self.setup, self.body, self.after, self.teardown = [], [], [], []
        self.data, self.results = [], []
        self.stack = False
        if sr:
            # R2 first, before any store can change it.
            self.store("r2", "SR", 0x0107)

    def word(self, value):
        """A data word; gives its byte offset."""
        self.data.append(value & 0xFFFF)
        return 2 * (len(self.data) - 1)

    def store(self, source, what, mask=0xFFFF):
        """Stores source (an operand) as the next result word."""
        k = 2 * len(self.results)
        self.after.append(f"mov {source}, &{{r}}+{k}" if k else
                          f"mov {source}, &{{r}}")
        self.results.append((what, mask))

    def use_stack(self):
        if not self.stack:
            self.stack = True
            self.setup.insert(0, "sub #8, r1")
            self.teardown.append("add #8, r1")

    def case(self):
        return Case(self.name, self.setup + self.body + self.after +
                    self.teardown + ["ret"], self.data, self.results)


class Regs:
    """Hands out distinct registers, rotating through R4-R15 from a start
    that moves with every case, so that each register takes every role."""

    def __init__(self, start):
        self.order = REGS[start % 12:] + REGS[:start % 12]

    def take(self):
        return self.order.pop(0)

    def spare(self):
        """A register no role takes, for moving a value to the stack."""
        return self.order[-1]


def source(b, mode, value, byte, regs, rng):
    """The source operand in mode holding value, with its set-up."""
    if mode == "imm":
        return imm(value)
    value &= 0xFF if byte else 0xFFFF
    if mode == "reg":
        r = regs.take()
        full = value | (rng.getrandbits(8) << 8 if byte else 0)
        b.setup.append(f"mov #{full}, {reg(r)}")
        return reg(r)
    odd = byte and rng.random() < 0.5
    at = b.word(value << 8 | rng.getrandbits(8) if odd else
                value | (rng.getrandbits(8) << 8 if byte else 0)) + odd
    if mode == "abs":
        return "&" + offset("{d}", at)
    if mode == "stk":
        # The word goes to the stack instead.
        b.use_stack()
        t = regs.spare()
        b.setup += [f"mov #{b.data.pop()}, {reg(t)}",
                    f"mov {reg(t)}, 2(r1)"]
        return f"{2 + odd}(r1)"
    r = regs.take()
    if mode == "idx":
        x = rng.choice([0, 2, -2, 4, 6, 12])
        b.setup.append(f"mov #{offset('{d}', at - x)}, {reg(r)}")
        return f"{x}({reg(r)})"
    b.setup.append(f"mov #{offset('{d}', at)}, {reg(r)}")
    if mode == "inc":
        # Where the register points afterwards, as an offset.
        b.after.append(f"sub #{{d}}, {reg(r)}")
        b.store(reg(r), f"{reg(r)} after @{reg(r)}+")
        return f"@{reg(r)}+"
    return f"@{reg(r)}"


def destination(b, mode, value, byte, regs, rng):
    """The destination operand in mode holding value, with its set-up and
    the store that shows a register's result (memory shows itself)."""
    value &= 0xFFFF
    if mode == "reg":
        r = regs.take()
        b.setup.append(f"mov #{value}, {reg(r)}")
        b.store(reg(r), reg(r))
        return reg(r)
    odd = byte and rng.random() < 0.5
    at = b.word(value) + odd
    if mode == "abs":
        return "&" + offset("{d}", at)
    if mode == "stk":
        b.use_stack()
        t = regs.spare()
        b.setup += [f"mov #{b.data.pop()}, {reg(t)}",
                    f"mov {reg(t)}, 4(r1)"]
        b.after += [f"mov 4(r1), {reg(t)}"]
        b.store(reg(t), "4(r1)")
        return f"{4 + odd}(r1)"
    r = regs.take()
    x = rng.choice([0, 2, -2, 4, 8, -6])
    b.setup.append(f"mov #{offset('{d}', at - x)}, {reg(r)}")
    return f"{x}({reg(r)})"


def prefix(b, regs, k):
    """Known flags before the instruction under test: a cmp of its own."""
    a, c = PREFIXES[k % len(PREFIXES)]
    r = regs.take()
    b.body += [f"mov #{a}, {reg(r)}", f"cmp #{c}, {reg(r)}"]


def value(rng, byte):
    """An operand: an edge value, or as often a random one."""
    edges = EDGES8 if byte else EDGES16
    return rng.choice(edges + [rng.getrandbits(8 if byte else 16)] *
                      len(edges))


def forms():
    """Every instruction, .b form and addressing mode, once each."""
    rng = random.Random(SEED)
    cases = []
    k = 0
    for op in TWO:
        for byte in (False, True):
            suffix = ".b" if byte else ""
            for smode in SRC_MODES:
                for dmode in DST_MODES:
                    if not translatable(op, byte):
                        continue
                    regs = Regs(k)
                    b = Builder(f"{op}{suffix} {smode},{dmode}",
                                sr=op not in NO_SR_AFTER)
                    if smode == "imm":
                        sv = rng.choice(IMMEDIATES8 if byte else
                                        IMMEDIATES16)
                    else:
                        sv = value(rng, byte)
                    s = source(b, smode, sv, byte, regs, rng)
                    d = destination(b, dmode, value(rng, byte),
                                    byte, regs, rng)
                    prefix(b, regs, k)
                    b.body.append(f"{op}{suffix} {s}, {d}")
                    cases.append(b.case())
                    k += 1
    for op in ONE:
        for byte in ((False,) if op in WORD_ONLY else (False, True)):
            suffix = ".b" if byte else ""
            for dmode in DST_MODES:
                for rep in range(2):
                    if not translatable(op, byte):
                        continue
                    regs = Regs(k)
                    b = Builder(f"{op}{suffix} {dmode} #{rep}",
                                sr=op not in NO_SR_AFTER)
                    d = destination(b, dmode, value(rng, byte),
                                    byte, regs, rng)
                    prefix(b, regs, k + rep)
                    b.body.append(f"{op}{suffix} {d}")
                    cases.append(b.case())
                    k += 1
    cases += push_pop(rng) + control() + self_loads() + base_cases() + \
        clear_cases() + stack_constant_cases() + high_byte_cases()
    return cases


def high_byte_cases():
    """A byte loaded into each kind of register (whose high byte was set),
    then what comes after: a byte read and a word read, a label and a word
    read, a word op, swpb, a push, a call whose routine reads it, a word
    read after a jump past a word move to it, on the way a jump does not
    take or after a loop, each of which reads the high byte cleared; and a
    word move, clr or byte op to it, after which the register is as
    written."""
    afters = [
        ("a byte read, then a word read", ["cmp.b #0x34, {x}"]),
        ("a label, then a word read", ["{l}a:"]),
        ("a word op", ["add #0x100, {x}"]),
        ("swpb", ["swpb {x}"]),
        ("a push", ["push {x}", "pop r13", "mov r13, {x}"]),
        # The jumps are taken, past a move to it.
        ("a jump", ["jmp {l}a", "mov #0x5678, {x}", "{l}a:"]),
        ("a jump taken", ["cmp.b #0x34, {x}", "jeq {l}a", "mov #0x5678, {x}",
                          "{l}a:"]),
        ("a jump not taken", ["cmp.b #0x99, {x}", "jeq {l}b", "jmp {l}a",
                              "{l}b:", "mov #0x5678, {x}", "{l}a:"]),
        ("a loop", ["clr r13", "{l}b:", "tst r13", "jne {l}a", "inc r13",
                    "jmp {l}b", "{l}a:"]),
        ("a call that reads it", ["mov {x}, r12", "call #{l}f", "jmp {l}a",
                                  "{l}f:", "mov r12, &{r}+2", "ret", "{l}a:"]),
        ("a word move to it", ["mov #0x5678, {x}"]),
        ("a clr of it", ["clr {x}"]),
        ("a byte op to it", ["add.b #1, {x}"]),
        ("a byte move to another, then a word move to it",
         ["mov.b {x}, r13", "mov r13, {x}"]),
    ]
    cases = []
    for k, (what, after) in enumerate(afters):
        for x in ("r12", "r15", "r14", "r10", "r9"):
            results = [("register", 0xFFFF)]
            if "call" in what:
                results.append(("argument", 0xFFFF))
            cases.append(Case(
                f"a byte into {x} with its high byte set, then {what}",
                [f"mov #-1, {x}", f"mov.b &{{d}}, {x}"] +
                [line.format(x=x, l="{l}", r="{r}") for line in after] +
                [f"mov {x}, &{{r}}", "ret"],
                data=[0x1234], results=results))
    return cases


def stack_constant_cases():
    """A stack word given a constant and copied to another, with what lies
    between: nothing, a store to the word next to it, each kind of write
    of it (a byte, a word, through a pointer in a register or a memory
    register, by a call), and a label that another way reaches with the
    word changed; and one given a register, with each kind of write of the
    register between, AX too. The copy must carry the word as it is
    then."""
    betweens = [
        ("nothing", []),
        ("a store to the word below", ["mov #0x5555, 0(r1)"]),
        ("a store to the word above", ["mov #0x5555, 4(r1)"]),
        ("a byte store to its high byte", ["mov.b #0x56, 3(r1)"]),
        ("a byte store to its low byte", ["mov.b #0x56, 2(r1)"]),
        ("another constant", ["mov #0x4321, 2(r1)"]),
        ("a store through a pointer", ["mov r1, r12",
                                       "mov #0x5555, 2(r12)"]),
        ("a store through a memory register", ["mov r1, r9",
                                               "mov #0x5555, 2(r9)"]),
        ("a call that writes it", ["call #{l}f"]),
        ("a copy of the word", ["mov 2(r1), 4(r1)"]),
    ]
    # The routine that the call calls.
    callee = ["jmp {l}a", "{l}f:", "mov #0x6666, 4(r1)", "ret", "{l}a:"]
    cases = []
    for what, between in betweens:
        cases.append(Case(
            f"a stack word's constant copied, {what} between",
            callee + ["sub #8, r1", "mov #0x1234, 2(r1)"] + between +
            ["mov 2(r1), 6(r1)", "mov 6(r1), &{r}", "mov 2(r1), &{r}+2",
             "add #8, r1", "ret"],
            results=[("copy", 0xFFFF), ("word", 0xFFFF)]))
    # A register's value, with the register written between in each way.
    writes = [
        ("nothing", lambda x: []),
        ("a word move to it", lambda x: [f"mov #0x5555, {x}"]),
        ("a byte op to it", lambda x: [f"add.b #1, {x}"]),
        ("an increment of it", lambda x: [f"incd {x}"]),
        ("a pop to it", lambda x: ["push #0x5555", f"pop {x}"]),
        ("a load through it", lambda x: [f"mov #{{d}}, {x}",
                                         f"mov @{x}+, {x}"]),
        ("a call that changes it", lambda x: ["call #{l}g"]),
    ]
    # The routine that the call calls.
    callee = ["jmp {l}a", "{l}g:", "mov #0x6666, r12", "mov #0x6666, r13",
              "mov #0x6666, r14", "mov #0x6666, r15", "ret", "{l}a:"]
    for k, (what, write) in enumerate(writes):
        for x in ("r12", "r13", "r15", "r14", "r10"):
            cases.append(Case(
                f"a stack word's {x} copied, {what} between",
                callee + ["sub #8, r1", f"mov #0x1234, {x}",
                          f"mov {x}, 2(r1)"] + write(x) +
                ["mov 2(r1), 6(r1)", "mov 6(r1), &{r}", f"mov {x}, &{{r}}+2",
                 "add #8, r1", "ret"],
                data=[0x4321], results=[("copy", 0xFFFF),
                                        ("register", 0xFFFF)]))
    # A word stored from AX, with AX changed between in each way.
    changes = [
        ("nothing", []),
        ("another memory register through AX", ["mov r8, 4(r1)"]),
        ("sxt", ["sxt r12"]),
        ("C of a copy of R2", ["cmp r12, r13", "mov r2, r14",
                               "and #1, r14"]),
        ("a byte op in AL", ["add.b #1, r14"]),
        ("a clr of memory", ["clr 4(r1)"]),
        ("a call", ["call #{l}g"]),
    ]
    for what, change in changes:
        cases.append(Case(
            f"a stack word from AX copied, {what} between",
            callee + ["sub #8, r1", "mov #0x1234, r9", "mov #0x5678, r8",
                      "mov #0x7FFF, r12", "mov #0x8000, r13", "mov r9, 2(r1)"]
            + change + ["mov 2(r1), 6(r1)", "mov 6(r1), &{r}", "add #8, r1",
                        "ret"],
            results=[("copy", 0xFFFF)]))
    # The copy right after a label: on the second way there, the word
    # holds another constant.
    cases.append(Case(
        "a stack word's constant copied after a label another way reaches",
        ["sub #8, r1", "mov #0x1234, 2(r1)", "clr r13", "{l}a:",
         "mov 2(r1), 6(r1)", "tst r13", "jne {l}b", "mov #1, r13",
         "mov #0x7777, 2(r1)", "jmp {l}a", "{l}b:", "mov 6(r1), &{r}",
         "add #8, r1", "ret"],
        results=[("copy", 0xFFFF)]))
    return cases


def self_loads():
    """mov @Rn+, Rn and its .b form, into a register of each kind the
    8086 side has: Rn ends holding the value loaded, not past it."""
    cases = []
    for r in (12, 13, 14, 10, 9):
        for byte, word in ((False, 0x8123), (True, 0x4281)):
            suffix = ".b" if byte else ""
            cases.append(Case(f"mov{suffix} @r{r}+, r{r}",
                              [f"mov #{{d}}, r{r}",
                               f"mov{suffix} @r{r}+, r{r}",
                               f"mov r{r}, &{{r}}", "ret"],
                              data=[word], results=[(f"r{r}", 0xFFFF)]))
    return cases


def base_cases():
    """A memory register indexed by twice, with what lies between: nothing,
    each kind of write of it, a use of BP for the stack or another memory
    register, a label that another way reaches, and a call that changes
    R11. The second read must see the register as it is then."""
    betweens = [
        ("nothing", lambda r, o: []),
        ("incd", lambda r, o: [f"incd r{r}"]),
        ("add", lambda r, o: [f"add #4, r{r}"]),
        ("@Rn+", lambda r, o: [f"mov @r{r}+, r15"]),
        ("pop", lambda r, o: ["push #{d}+4", f"pop r{r}"]),
        ("a load of Rn through itself",
         lambda r, o: ["mov #{d}+4, &{d}+8", f"mov 8(r{r}), r{r}",
                       "clr &{d}+8"]),
        ("a stack word", lambda r, o: ["sub #2, r1", "mov 0(r1), r15",
                                       "add #2, r1"]),
        ("another memory register", lambda r, o: [f"mov 0(r{o}), r15"]),
        # The jump is taken, with BP holding the other register.
        ("a label another way reaches",
         lambda r, o: [f"mov 0(r{o}), r15", "cmp #0x6666, r15", "jne {l}a",
                       f"mov 2(r{r}), r14", "{l}a:"]),
    ]
    memregs = [4, 5, 6, 7, 8, 9, 11]
    cases = []
    for k, (what, between) in enumerate(betweens):
        r, o = memregs[k % 7], memregs[(k + 3) % 7]
        cases.append(Case(
            f"r{r} as a base twice, {what} between",
            [f"mov #{{d}}, r{r}", f"mov #{{d}}+6, r{o}",
             f"mov 0(r{r}), r12"] + between(r, o) +
            [f"mov 2(r{r}), r13", "mov r12, &{r}", "mov r13, &{r}+2",
             "ret"],
            data=[0x1111, 0x2222, 0x3333, 0x4444, 0, 0x6666],
            results=[("first", 0xFFFF), ("second", 0xFFFF)]))
    # R13 and R15, which the 8086 cannot index by either.
    betweens = [
        ("nothing", lambda r, o: []),
        ("incd", lambda r, o: [f"incd r{r}"]),
        ("a move", lambda r, o: [f"mov #{{d}}+4, r{o}", f"mov r{o}, r{r}"]),
        ("pop", lambda r, o: ["push #{d}+4", f"pop r{r}"]),
        ("another register as a base", lambda r, o: [
            f"mov #{{d}}+4, r{o}", f"mov 0(r{o}), r14"]),
        ("a memory register as a base", lambda r, o: [
            "mov #{d}+4, r9", "mov 0(r9), r14"]),
        ("a label another way reaches", lambda r, o: [
            f"mov #{{d}}+4, r{o}", "cmp #0x1111, r12", "jeq {l}a",
            f"mov r{o}, r{r}", "{l}a:"]),
        ("a call that changes it", lambda r, o: [
            "call #{l}f", "jmp {l}a", "{l}f:", f"mov #{{d}}+4, r{r}", "ret",
            "{l}a:"]),
    ]
    for k, (what, between) in enumerate(betweens):
        r, o = (13, 15) if k % 2 else (15, 13)
        cases.append(Case(
            f"r{r} as a base twice, {what} between",
            [f"mov #{{d}}, r{r}", f"mov 0(r{r}), r12"] + between(r, o) +
            [f"mov 2(r{r}), r14", "mov r12, &{r}", "mov r14, &{r}+2",
             "ret"],
            data=[0x1111, 0x2222, 0x3333, 0x4444],
            results=[("first", 0xFFFF), ("second", 0xFFFF)]))
    cases.append(Case(
        "r11 as a base twice, a call that changes it between",
        ["mov #{d}, r11", "mov 0(r11), r12", "call #{l}f",
         "mov 2(r11), r13", "mov r12, &{r}", "mov r13, &{r}+2", "ret",
         "{l}f:", "mov #{d}+4, r11", "ret"],
        data=[0x1111, 0x2222, 0x3333, 0x4444],
        results=[("first", 0xFFFF), ("second", 0xFFFF)]))
    return cases


def clear_cases():
    """clr of memory words and bytes of every form in a row (and of the
    memory registers, whole), where no flag is read after them; with AX,
    through which a memory register is moved, changed between; and after
    a label that a way reaches with AX changed."""
    data = [0x5A5A, 0xA5A5, 0x1234, 0x8181, 0x7E7E]
    results = [("r9", 0xFFFF)]
    return [
        Case("clr of memory in a row",
             ["mov #{d}+2, r12", "mov #0x4321, r9", "mov #0x4321, r8",
              "sub #2, r1", "mov #0x6666, 0(r1)", "clr &{d}", "clr 2(r12)",
              "clr r9", "clr.b 5(r12)", "clr.b r8", "clr 0(r1)",
              "mov 0(r1), &{d}+8", "add #2, r1", "mov r9, &{r}",
              "mov r8, &{r}+2", "ret"],
             data=data, results=results + [("r8", 0xFFFF)]),
        Case("clr of memory with AX changed between",
             ["mov #0x4321, r9", "clr &{d}", "mov r9, &{d}+2", "clr &{d}+4",
              "mov r9, &{r}", "ret"],
             data=data, results=results),
        Case("clr of memory after a label a way reaches with AX changed",
             ["mov #0x4321, r9", "clr r12", "mov r9, &{d}+4", "tst r12",
              "jeq {l}a", "clr &{d}", "{l}a:", "clr &{d}+2", "mov r9, &{r}",
              "ret"],
             data=data, results=results),
    ]


def push_pop(rng):
    """push of every source form, and pop into every destination form."""
    cases = []
    for k, smode in enumerate(SRC_MODES):
        regs = Regs(k * 5)
        b = Builder(f"push {smode}", sr=False)
        sv = (rng.choice(IMMEDIATES16) if smode == "imm" else
              value(rng, False))
        s = source(b, smode, sv, False, regs, rng)
        r = regs.take()
        b.body += [f"push {s}", f"pop {reg(r)}"]
        b.store(reg(r), "popped")
        cases.append(b.case())
    for k, dmode in enumerate(["reg", "abs", "idx"]):
        regs = Regs(k * 7 + 3)
        b = Builder(f"pop {dmode}", sr=False)
        d = destination(b, dmode, 0x5A5A, False, regs, rng)
        b.body += [f"push #{0x1234 + k}", f"pop {d}"]
        cases.append(b.case())
    return cases


def control():
    """Calls, branches, jumps both ways and a jump past the 8086's reach."""
    far = ["inc r12"] * 100
    return [
        Case("call and ret", ["mov #7, r12", "call #{l}f", "call #{l}f",
                              "mov r12, &{r}", "ret",
                              "{l}f:", "add #3, r12", "ret"],
             results=[("r12", 0xFFFF)]),
        Case("br forward", ["mov #1, r12", "br #{l}x", "mov #2, r12",
                            "{l}x:", "mov r12, &{r}", "ret"],
             results=[("r12", 0xFFFF)]),
        Case("jmp forward", ["mov #1, r12", "jmp {l}x", "mov #2, r12",
                             "{l}x:", "mov r12, &{r}", "ret"],
             results=[("r12", 0xFFFF)]),
        Case("loop backward", ["mov #5, r13", "clr r12", "{l}top:",
                               "add r13, r12", "dec r13", "jne {l}top",
                               "mov r12, &{r}", "ret"],
             results=[("sum", 0xFFFF)]),
        Case("jeq far", ["clr r12", "tst r12", "jeq {l}x", *far,
                         "{l}x:", "mov r12, &{r}", "ret"],
             results=[("r12", 0xFFFF)]),
        Case("jne far back", ["clr r12", "mov #3, r13", "{l}top:", *far,
                              "dec r13", "jne {l}top", "mov r12, &{r}",
                              "ret"], results=[("r12", 0xFFFF)]),
        Case("jmp far", ["clr r12", "jmp {l}x", *far, "{l}x:",
                         "mov r12, &{r}", "ret"], results=[("r12", 0xFFFF)]),
    ]


# The flag setters: (mnemonic, operands, needs C in), where operands uses
# A and B for the two registers that hold the inputs.
SETTERS = [
    ("add", "B, A", False), ("add", "#1, A", False), ("addc", "B, A", True),
    ("sub", "B, A", False), ("sub", "#-1, A", False), ("subc", "B, A", True),
    ("cmp", "B, A", False), ("cmp", "#0x8000, A", False),
    ("and", "B, A", False), ("bit", "B, A", False), ("bit", "#1, A", False),
    ("xor", "B, A", False), ("xor", "#-1, A", False),
    ("tst", "A", False), ("inc", "A", False), ("incd", "A", False),
    ("dec", "A", False), ("decd", "A", False), ("rra", "A", False),
    ("rrc", "A", True), ("rla", "A", False), ("sxt", "A", False),
    ("inv", "A", False), ("clrc", "", False), ("setc", "", False),
]
BYTE_SETTERS = ["add", "addc", "sub", "subc", "cmp", "and", "bit", "xor",
                "tst", "inc", "dec", "rra", "rrc", "rla", "inv"]
JCC = ["jeq", "jne", "jhs", "jlo", "jl", "jge", "jn"]
# R2 copied to a register and only some of its bits taken, as clang takes
# one flag: by themselves, or with a jump on the flags between; through a
# constant, the bits the constant leaves to the copy ({t} another register).
BITS_OF_R2 = {"C of r2": ["and #1, {d}"], "Z of r2": ["rra {d}", "and #1, {d}"],
              "N of r2": ["rra {d}", "rra {d}", "and #1, {d}"],
              "ZN of r2": ["and #6, {d}"],
              "1 - C of r2": ["mov #1, {t}", "bic {d}, {t}", "mov {t}, {d}"],
              "C of r2 or -2": ["mov #-2, {t}", "bis {d}, {t}",
                                "mov {t}, {d}"],
              "r2 or 1": ["mov #1, {t}", "bis {d}, {t}", "mov {t}, {d}"]}
BITS_READERS = list(BITS_OF_R2) + ["C of r2 | jeq", "Z of r2 | jeq",
                                   "Z of r2 | jhs", "N of r2 | jl"]
READERS = JCC + ["addc", "subc", "rrc", "mov r2,&", "mov r2,r", "bic r2",
                 "1 - C"] + BITS_READERS
READER_FLAGS = {"jeq": "Z", "jne": "Z", "jhs": "C", "jlo": "C", "jl": "NV",
                "jge": "NV", "jn": "N", "addc": "C", "subc": "C", "rrc": "C",
                "mov r2,&": "", "mov r2,r": "CZNV", "bic r2": "CZNV",
                "1 - C": "CZNV", **{r: "CZNV" for r in BITS_READERS}}


def setters():
    """Every setter, word and byte, as (name, lines with A B, C in)."""
    found = []
    for op, operands, carry in SETTERS:
        if op in NOT_EMITTED:
            continue
        found.append((f"{op} {operands}".strip(), op, operands, carry, False))
    for op in BYTE_SETTERS:
        if op in NOT_EMITTED:
            continue
        operands = "A" if op in ("tst", "inc", "dec", "rra", "rrc", "rla",
                                 "inv") else "B, A"
        found.append((f"{op}.b {operands}", op + ".b", operands,
                      op in ("addc", "subc", "rrc"), True))
    return found


def carry_in(carry, r):
    """Lines that leave C as given, as clang's code does: clrc, or a tst
    (of the register r), which always sets it."""
    return ["clrc"] if not carry else [f"tst {r}"]


def render(operands, a, b, p, data):
    """A setter's operands with A and B the registers a and b, &M the word
    at data (which holds A's value), 2(P) the same word through the
    register p, and 0(S) the top of the stack, where A is pushed; gives
    (the lines before the setter, its operands, the lines after)."""
    before, after = [], []
    if "P" in operands:
        before.append(f"mov #{data}-2, {p}")
    if "S" in operands:
        before.append(f"push {a}")
        after.append("add #2, r1")
    text = operands.replace("A", a).replace("B", b).replace("&M", "&" + data)
    text = text.replace("(P)", f"({p})").replace("(S)", "(r1)")
    return before, text, after


def outcome(lines, regs):
    """The flags (C, Z, N, V; None when unknown) after lines run on the
    registers regs, with r12's value in the word m as well."""
    text = ("\t.text\nf:\n" + "\n".join("\t" + x for x in lines) +
            f"\n\tret\n\t.data\nm:\n\t.short {regs[0]}\n")
    m = Machine(Program(text))
    m.regs[12], m.regs[13] = regs
    m.call("f")
    return tuple(m.flags[f] for f in "CZNV")


def setter_body(op, operands, carry):
    """The lines of one setter on r12 (A), r13 (B) and m, for outcome."""
    before, text, after = render(operands, "r12", "r13", "r14", "m")
    lines = before + ([] if carry is None else carry_in(carry, "r12"))
    return lines + [f"{op} {text}".strip()] + after


# The one-operand setters take each of these, around every carry and
# overflow a step of one or two can make.
UNARY16 = [0, 1, 2, 0x7FFE, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF, 0x7F,
           0x80, 0xFF]
UNARY8 = [0, 1, 2, 0x7E, 0x7F, 0x80, 0x81, 0xFE, 0xFF]


def operand_sets(rng, name, op, operands, carry, byte):
    """Inputs (A, B, C in) for one setter: for a setter of A alone every
    value of UNARY, else one for each flag outcome that the edge values
    reach, then random ones, up to eight."""
    if operands == "A":
        values = UNARY8 if byte else UNARY16
        return [(a | (rng.getrandbits(8) << 8 if byte else 0),
                 rng.getrandbits(16), c)
                for a in values for c in ((0, 1) if carry else (None,))]
    edges = EDGES8 if byte else EDGES16
    pool = [(a, b) for a in edges for b in edges]
    rng.shuffle(pool)
    pool += [(rng.getrandbits(16), rng.getrandbits(16)) for _ in range(40)]
    chosen, seen = [], set()
    for a, b in pool:
        for c in ((0, 1) if carry else (None,)):
            flags = outcome(setter_body(op, operands, c), (a, b))
            if flags not in seen:
                seen.add(flags)
                chosen.append((a, b, c))
    while len(chosen) < 8:
        a, b = rng.getrandbits(16), rng.getrandbits(16)
        chosen.append((a, b, rng.getrandbits(1) if carry else None))
    return chosen


def jump_result(jump):
    """A jump's result stored: 2 where it is taken, 1 where not."""
    return [f"{jump} {{l}}t", "mov #1, &{r}", "jmp {l}d", "{l}t:",
            "mov #2, &{r}", "{l}d:"]


def flag_case(n, name, op, operands, a, b, c, reader, regs, between=()):
    """setter; between; reader; and the reader's result stored."""
    ra, rb, rd, rt = regs.take(), regs.take(), regs.take(), regs.take()
    lines = [f"mov #{a}, {reg(ra)}", f"mov #{b}, {reg(rb)}"]
    before, text, after = render(operands, reg(ra), reg(rb), reg(rt), "{d}")
    lines += before
    if c is not None:
        lines += carry_in(c, reg(ra))
    lines.append(f"{op} {text}".strip())
    lines += [x.format(a=reg(ra), b=reg(rb), t=reg(rt)) for x in between]
    results = [("result", 0xFFFF)]
    if reader in JCC:
        lines += jump_result(reader)
    elif reader == "mov r2,&":
        lines.append("mov r2, &{r}")
        results = [("SR", 0x0107)]
    elif reader == "mov r2,r":
        lines += [f"mov r2, {reg(rd)}", f"mov {reg(rd)}, &{{r}}"]
        results = [("SR", 0x0107)]
    elif reader == "bic r2":
        lines[:0] = [f"mov #{0x0107 | 0x5A00}, {reg(rd)}"]
        lines += [f"bic r2, {reg(rd)}", f"mov {reg(rd)}, &{{r}}"]
    elif reader == "1 - C":
        # As clang takes C inverted.
        lines += [f"mov #1, {reg(rd)}", f"bic r2, {reg(rd)}",
                  f"mov {reg(rd)}, &{{r}}"]
    elif reader in BITS_READERS:
        bits, _, jump = reader.partition(" | ")
        lines.append(f"mov r2, {reg(rd)}")
        if jump:
            lines += jump_result(jump)
            results.append(("bits", 0xFFFF))
        lines += [x.format(d=reg(rd), t=reg(rt)) for x in BITS_OF_R2[bits]]
        lines.append(f"mov {reg(rd)}, &{{r}}" + ("+2" if jump else ""))
    else:
        lines[:0] = [f"mov #{0x8421 ^ n & 0xFFFF}, {reg(rd)}"]
        operand = "" if reader == "rrc" else "#0x1234, "
        lines += [f"{reader} {operand}{reg(rd)}", f"mov {reg(rd)}, &{{r}}"]
    return Case(f"{name} A={a:#x} B={b:#x}"
                + ("" if c is None else f" C={c}") + f" | {reader}",
                lines + after + ["ret"], [a] if "M" in operands or
                "P" in operands else (), results)


# The translator's flag rule refuses these pairs, which clang never makes:
# V read after xor, inv or rrc (the 8086 keeps another V there); C read
# as a carry in after the setters whose C is NOT Z; R2 read after clrc or
# setc, which leave the other flags to an earlier setter.
V_DIFFERS = {"xor", "inv", "rrc"}
C_FROM_Z = {"and", "bit", "xor", "sxt", "inv"}
R2_READERS = {"mov r2,&", "mov r2,r", "bic r2", "1 - C", *BITS_READERS}


def readable(op, flags, reader):
    """Whether the reader may follow the setter op (without .b) that left
    the flags: every flag it reads is known, and the pair is one the
    translator takes."""
    known = {f for f, v in zip("CZNV", flags) if v is not None}
    if op in V_DIFFERS and ("V" in READER_FLAGS[reader] or
                            reader in R2_READERS):
        return False
    if op in C_FROM_Z and reader in ("addc", "subc", "rrc"):
        return False
    if op in ("clrc", "setc") and reader in R2_READERS:
        return False
    return set(READER_FLAGS[reader]) <= known


def flag_cases():
    """Each reader after each setter, on inputs at the flags' edges."""
    rng = random.Random(SEED + 1)
    cases = []
    n = 0
    for name, op, operands, carry, byte in setters():
        for a, b, c in operand_sets(rng, name, op, operands, carry, byte):
            flags = outcome(setter_body(op, operands, c), (a, b))
            for reader in READERS:
                if readable(op.split(".")[0], flags, reader):
                    cases.append(flag_case(n, name, op, operands, a, b, c,
                                           reader, Regs(n)))
                    n += 1
    return cases


# Instructions that set no flag, between a setter and its reader; {a} and
# {b} are the setter's registers, {t} a third.
BETWEEN = [
    ["mov {a}, {t}"], ["mov #0x1234, {t}"], ["mov.b {a}, {t}"],
    ["clr {t}"], ["clr.b {t}"], ["bis #0x8001, {t}"], ["bic #0xFF, {t}"],
    ["bis.b #1, {t}"], ["bic.b {a}, {t}"], ["swpb {t}"],
    ["push {a}", "pop {t}"], ["mov r1, {t}"],
    ["mov #{{d}}, {t}", "mov.b @{t}+, {b}"],
    ["mov #{{d}}, {t}", "mov.b @{t}, {b}"],
    ["mov #{{d}}, {t}", "mov @{t}, {b}"],
    ["mov #{{d}}, {t}", "mov {a}, 2({t})"],
    ["mov &{{d}}, {t}"], ["mov.b {a}, &{{d}}"],
    ["push {a}", "mov 0(r1), {t}", "mov {t}, 0(r1)", "pop {b}"],
]


def sp_or_cases():
    """bis and bic of R1 between a setter and its reader, whose PUSHF
    must not move the SP they read: T - R1 after bis of R1 into 0, and
    T + R1 after bic of R1 from -1, are the same on every stack."""
    cases = []
    # A byte result keeps only the low byte of R1: so does the check.
    for t, suffix, reader, (op, start, back) in itertools.product(
            (12, 14, 9), ("", ".b"), ("jhs", "mov r2,&"),
            (("bis", 0, "sub"), ("bic", -1, "add"))):
        mask = 0xFF if suffix else 0xFFFF
        lines = [f"mov #{start}, r{t}", "mov #5, r15", "cmp #7, r15",
                 f"{op}{suffix} r1, r{t}"]
        if reader == "jhs":
            lines += jump_result("jhs")
            first = ("result", 0xFFFF)
        else:
            lines.append("mov r2, &{r}")
            first = ("SR", 0x0107)
        lines += [f"{back} r1, r{t}", f"mov r{t}, &{{r}}+2", "ret"]
        cases.append(Case(f"{op}{suffix} r1, r{t} | {reader}", lines,
                          results=[first, (f"r{t} {back} r1", mask)]))
    return cases


def keep_cases():
    """The flags of cmp, and of a few other setters, across every kind of
    instruction that sets none."""
    rng = random.Random(SEED + 2)
    setters_kept = [("cmp B, A", "cmp", "B, A", False),
                    ("add B, A", "add", "B, A", False),
                    ("cmp.b B, A", "cmp.b", "B, A", False),
                    ("clrc", "clrc", "", False)]
    readers = ["jeq", "jhs", "jl", "mov r2,&", "addc"]
    cases, n = [], 0
    betweens = [b for b in BETWEEN
                if not any(x.split()[0] in REFUSED for x in b)]
    for name, op, operands, carry in setters_kept:
        sets = operand_sets(rng, name, op, operands, carry, "b" in op)[:3]
        for between in betweens:
            for a, b, c in sets:
                flags = outcome(setter_body(op, operands, c), (a, b))
                for reader in readers:
                    if readable(op.split(".")[0], flags, reader):
                        case = flag_case(n, name, op, operands, a, b, c,
                                         reader, Regs(n), between)
                        shown = "; ".join(between).format(a="A", b="B",
                                                          t="T")
                        case.name = case.name.replace(
                            " | ", " | " + shown.replace("{d}", "data") +
                            " | ")
                        case.data = [0x5AA5, 0]
                        cases.append(case)
                        n += 1
    return cases + sp_or_cases()


# Setters with an operand in memory, as clang writes them: A's value at
# &M, at 2(P) or on the stack at 0(S).
MEMORY_SETTERS = [
    ("cmp", "B, 2(P)"), ("cmp", "#1, 2(P)"), ("cmp", "2(P), B"),
    ("cmp", "&M, B"), ("cmp", "B, 0(S)"), ("cmp", "0(S), B"),
    ("tst", "&M"), ("tst", "2(P)"), ("tst", "0(S)"),
    ("cmp.b", "#45, 2(P)"), ("cmp.b", "2(P), B"), ("cmp.b", "#1, 0(S)"),
    ("tst.b", "2(P)"), ("tst.b", "0(S)"), ("bit", "#4, 2(P)"),
    ("add", "B, &M"), ("add", "B, 2(P)"), ("add", "&M, B"),
    ("sub", "&M, B"), ("sub", "0(S), B"), ("inc", "2(P)"),
]


def memory_cases():
    """The jumps and R2 after setters that read or write memory."""
    rng = random.Random(SEED + 3)
    cases, n = [], 0
    for op, operands in MEMORY_SETTERS:
        name = f"{op} {operands}"
        sets = operand_sets(rng, name, op, operands, False, ".b" in op)[:5]
        for a, b, c in sets:
            flags = outcome(setter_body(op, operands, c), (a, b))
            for reader in JCC + ["mov r2,r"]:
                if readable(op.split(".")[0], flags, reader):
                    cases.append(flag_case(n, name, op, operands, a, b, c,
                                           reader, Regs(n)))
                    n += 1
    return cases


class Flow:
    """What the translator's flag rule knows at one point of a random
    program: the setter of the flags in this block, or None."""

    def __init__(self):
        self.setter = None

    def can_read(self, reader):
        """Whether reader (a name of READER_FLAGS) may come next."""
        op = self.setter
        if op is None:
            return False
        if op in ("clrc", "setc"):
            return reader in ("jhs", "jlo", "addc", "subc", "rrc")
        flags = (0, 0, 0, None if op == "rrc" else 0)
        return readable(op, flags, reader)


RANDOM_TWO = ["mov", "add", "addc", "sub", "subc", "cmp", "and", "bit",
              "bic", "bis", "xor"]
RANDOM_ONE = ["rra", "rrc", "sxt", "swpb", "clr", "tst", "inc", "incd",
              "dec", "decd", "inv"]
SETS = set(RANDOM_TWO + RANDOM_ONE) - {"mov", "bic", "bis", "swpb", "clr"}


def random_operand(rng, regs, byte, destination):
    """A register, or memory: the case's words through &, through the
    pointer R4 (x(R4), and for a source @R4 and @R4+), or the stack's."""
    kind = rng.choice(["reg"] * 4 + ["abs", "idx", "stk"] +
                      ([] if destination else ["imm", "imm", "ind", "inc"]))
    step = 1 if byte else 2
    if kind == "reg":
        return reg(rng.choice(regs)), None
    if kind == "imm":
        return imm(rng.choice(IMMEDIATES8 if byte else IMMEDIATES16)), None
    if kind == "abs":
        return "&" + offset("{d}", step * rng.randrange(16 // step)), None
    if kind == "idx":
        return f"{step * rng.randrange(16 // step)}(r4)", None
    if kind == "stk":
        return f"{step * rng.randrange(8 // step)}(r1)", None
    if kind == "ind":
        return "@r4", None
    return "@r4+", "mov #{d}, r4"   # and back, before anything else


def random_instruction(rng, regs, flow):
    """One instruction (its lines) that the flag rule lets come next; or
    one between a push and a pop, which shifts the stack's words by one."""
    if rng.random() < 0.1:
        pushed, _ = random_operand(rng, regs, False, False)
        popped, _ = random_operand(rng, regs, False, True)
        # pop x(SP) is mov @SP+, x(SP), whose destination the MSP430
        # addresses past the increment and the 8086 before it: the
        # translator refuses it (clang never writes it). A push of @r4+
        # would leave R4 moved on, with no place here to move it back.
        if pushed != "@r4+" and "(r1)" not in popped:
            inner = random_instruction(rng, regs, flow)
            return [f"push {pushed}"] + inner + [f"pop {popped}"]
    while True:
        if rng.random() < 0.55:
            op = rng.choice(RANDOM_TWO)
        else:
            op = rng.choice(RANDOM_ONE)
        byte = op not in ("sxt", "swpb", "incd", "decd") and \
            rng.random() < 0.3
        if (op in ("addc", "subc", "rrc") and not flow.can_read(op) or
                not translatable(op, byte)):
            continue
        suffix = ".b" if byte else ""
        d, _ = random_operand(rng, regs, byte, True)
        lines = []
        if op in RANDOM_TWO:
            s, back = random_operand(rng, regs, byte, False)
            if back and "(r4)" in d:
                continue   # refused: which R4 the destination means is moot
            lines.append(f"{op}{suffix} {s}, {d}")
        else:
            back = None
            lines.append(f"{op}{suffix} {d}")
        if op in SETS:
            flow.setter = op
        if back:
            lines.append(back)
        return lines


def random_reader(rng, regs, flow, tag):
    """A flag reader the rule allows, or []: a jump over the next
    instruction (to the label {l}tag), or R2 kept in a register."""
    jumps = [j for j in JCC if flow.can_read(j)]
    if jumps and rng.random() < 0.7:
        label = f"{{l}}{tag}"
        return [f"{rng.choice(jumps)} {label}"], label
    if flow.can_read("mov r2,r"):
        r = reg(rng.choice(regs))
        flow.setter = "and"
        return [f"mov r2, {r}", f"and #{0x0107}, {r}"], None
    return [], None


def random_run(rng, regs, flow, count, tag):
    """count random instructions on regs, each perhaps followed by a flag
    reader; a jump's label comes after the next instruction."""
    lines, pending = [], None
    for k in range(count):
        lines += random_instruction(rng, regs, flow)
        if pending:
            lines.append(pending + ":")
            flow.setter, pending = None, None
        if rng.random() < 0.4:
            more, pending = random_reader(rng, regs, flow, f"{tag}{k}")
            lines += more
    if pending:
        lines.append(pending + ":")
        flow.setter = None
    return lines


def random_cases(count=200):
    """Programs of random instructions over R5-R15, the case's words and
    the stack, with forward jumps where the flags allow, and in half of
    them a loop run two to four times around some of the instructions,
    its count in a register the loop's body leaves alone: every register
    and the words after them, against the model."""
    rng = random.Random(SEED + 4)
    regs = list(range(5, 16))
    cases = []
    for n in range(count):
        lines = ["sub #8, r1", "mov #{d}, r4"]
        lines += [f"mov #{rng.getrandbits(16)}, {reg(r)}" for r in regs]
        lines += [f"mov #{rng.getrandbits(16)}, {k}(r1)" for k in (0, 2, 4, 6)]
        flow = Flow()
        lines += random_run(rng, regs, flow, rng.randint(3, 10), "a")
        if rng.random() < 0.5:
            counter = rng.choice(regs)
            body = [r for r in regs if r != counter]
            lines += [f"mov #{rng.randint(2, 4)}, {reg(counter)}", "{l}top:"]
            flow.setter = None
            lines += random_run(rng, body, flow, rng.randint(3, 8), "b")
            lines += [f"dec {reg(counter)}", "jne {l}top"]
            flow.setter = "dec"
        lines += random_run(rng, regs, flow, rng.randint(3, 10), "c")
        results = []
        for i, r in enumerate(regs):
            lines.append(f"mov {reg(r)}, &{{r}}+{2 * i}")
            results.append((reg(r), 0xFFFF))
        for k in (0, 2, 4, 6):
            lines += [f"mov {k}(r1), r5", f"mov r5, &{{r}}+{2 * len(results)}"]
            results.append((f"{k}(r1)", 0xFFFF))
        lines += ["add #8, r1", "ret"]
        data = [rng.getrandbits(16) for _ in range(8)]
        cases.append(Case(f"random #{n}", lines, data, results))
    return cases


# Setters that both ways into a label end with, for readers after it.
JOIN_SETTERS = [("bit #1, A", "bit", "#1, A"), ("bit B, A", "bit", "B, A"),
                ("cmp B, A", "cmp", "B, A"), ("tst A", "tst", "A"),
                ("and B, A", "and", "B, A"), ("add B, A", "add", "B, A"),
                ("sub B, A", "sub", "B, A"), ("cmp.b B, A", "cmp.b", "B, A"),
                ("bit.b B, A", "bit.b", "B, A")]


def join_case(n, name, op, operands, first, second, way, reader, regs):
    """Two ways into a label, the first by a jump and the second falling
    through, each ending with the same setter on its own inputs (first
    and second, each (A, B)); after the label a move, then the reader.
    way, 1 or 2, is the way the case takes."""
    ra, rb, rd, rs = regs.take(), regs.take(), regs.take(), regs.take()
    text = operands.replace("A", reg(ra)).replace("B", reg(rb))
    # Labels named as clang names its blocks: the translator follows the
    # flags into those alone, any other label may be reached from outside.
    block = f".LBBtc{n}_"
    lines = [f"mov #{2 - way}, {reg(rs)}", f"tst {reg(rs)}",
             f"jeq {block}second",
             f"mov #{first[0]}, {reg(ra)}", f"mov #{first[1]}, {reg(rb)}",
             f"{op} {text}", f"jmp {block}join", f"{block}second:",
             f"mov #{second[0]}, {reg(ra)}", f"mov #{second[1]}, {reg(rb)}",
             f"{op} {text}", f"{block}join:", f"mov {reg(ra)}, {reg(rs)}"]
    if reader in JCC:
        lines += jump_result(reader)
        results = [("result", 0xFFFF)]
    else:
        lines += [f"mov r2, {reg(rd)}", f"mov {reg(rd)}, &{{r}}"]
        results = [("SR", 0x0107)]
    taken = first if way == 1 else second
    return Case(f"{name} across a label, way {way} of A={taken[0]:#x} "
                f"B={taken[1]:#x} | {reader}", lines + ["ret"],
                results=results)


def join_cases():
    """Each reader after a label that both ways into it reach through the
    same kind of setter, as clang 19 leaves them."""
    rng = random.Random(SEED + 5)
    cases, n = [], 0
    for name, op, operands in JOIN_SETTERS:
        sets = operand_sets(rng, name, op, operands, False, ".b" in op)[:4]
        for i, (a, b, _) in enumerate(sets):
            other = sets[(i + 1) % len(sets)][:2]
            flags = outcome(setter_body(op, operands, None), (a, b))
            for way in (1, 2):
                for reader in JCC + ["mov r2,r"]:
                    if readable(op.split(".")[0], flags, reader):
                        first, second = ((a, b), other) if way == 1 else \
                            (other, (a, b))
                        cases.append(join_case(n, name, op, operands, first,
                                               second, way, reader,
                                               Regs(n)))
                        n += 1
    return cases


def constant_cases():
    """A copy of R2 cleared from a register known to hold 1, and the same
    with a register that does not: one set before a call that keeps it
    (R5) or changes it (R11), one that a label's two ways set alike or
    not. Each with a cmp of A and B before the copy, which nothing reads
    after."""
    cases = []
    for n, (a, b) in enumerate([(0, 1), (1, 1), (0x8000, 1), (5, 3),
                                (0x7FFF, 0xFFFF)]):
        block = f".LBBkc{n}_"
        # Across a call, which changes R11 and keeps R5.
        cases.append(Case(
            f"R2 cleared from R5 = 1 and R11 after a call, A={a:#x} "
            f"B={b:#x}",
            ["mov #1, r5", "mov #1, r11", "call #{l}f", f"mov #{a}, r12",
             f"cmp #{b}, r12", "mov r2, r14", f"jeq {block}a",
             "bic r14, r5", f"jmp {block}b", f"{block}a:", "bic r14, r11",
             f"{block}b:", "mov r5, &{r}", "mov r11, &{r}+2", "clr r14",
             "ret",
             "{l}f:", "mov #0x1234, r11", "ret"],
            results=[("r5", 0xFFFF), ("r11", 0xFFFF)]))
        # Across a label, both ways 1; then one way 1 and the other -1.
        for other in (1, -1):
            cases.append(Case(
                f"R2 cleared from R13 = 1 or {other} by the way in, "
                f"A={a:#x} B={b:#x}",
                ["mov #1, r13", f"mov #{a}, r12", "tst r12",
                 f"jeq {block}c{other & 3}", f"mov #{other}, r13",
                 f"{block}c{other & 3}:", f"cmp #{b}, r12", "mov r2, r14",
                 "bic r14, r13", "mov r13, &{r}", "clr r14", "ret"],
                results=[("r13", 0xFFFF)]))
    return cases


GROUPS = {"forms": forms, "flags": flag_cases, "keep": keep_cases,
          "memory": memory_cases, "random": random_cases,
          "join": lambda: join_cases() + constant_cases()}


def assemble(cases, out_name):
    """The program of the cases and the layout of their area."""
    lines = ["\t.text", "\t.globl\tRunCases", "\t.p2align\t1", "RunCases:"]
    lines += [f"\tpush\tr{n}" for n in range(10, 3, -1)]
    lines += [f"\tcall\t#tc_{n}" for n in range(len(cases))]
    lines += [f"\tpop\tr{n}" for n in range(4, 11)] + ["\tret"]
    layout, area, words = [], [], 0
    for n, case in enumerate(cases):
        names = {"d": f"td_{n}", "r": f"tr_{n}", "l": f".Ltc{n}_"}
        # A section each, as clang gives each function.
        lines += [f'\t.section\t.text.tc_{n},"ax",@progbits', f"tc_{n}:"]
        for line in case.lines:
            text = line.replace("{d}", names["d"]).replace(
                "{r}", names["r"]).replace("{l}", names["l"])
            lines.append(text if text.endswith(":") else "\t" + text)
        fields = [(f"data {i}", 0xFFFF) for i in range(len(case.data))]
        fields += case.results
        layout.append({"name": case.name, "offset": 2 * words,
                       "fields": fields})
        area.append((n, case))
        words += len(fields)
    lines += ["\t.data", "\t.globl\ttarea", "\t.p2align\t1", "tarea:"]
    size = 0
    for n, case in area:
        lines.append(f"td_{n}:")
        if case.data:
            lines.append("\t.short\t" + ", ".join(f"{w:#06x}"
                                                 for w in case.data))
        lines.append(f"tr_{n}:")
        if case.results:
            lines.append("\t.short\t" + ", ".join(["0"] * len(case.results)))
        size += 2 * (len(case.data) + len(case.results))
    if size != 2 * words:
        raise ModelError(f"the area holds {size} bytes, its names {2 * words}")
    lines += ["\t.globl\ttsize", "\t.p2align\t1", "tsize:",
              f"\t.short\t{size}", "\t.globl\ttlength", "tlength:",
              "\t.short\t0", "\t.globl\ttout", "tout:",
              f'\t.asciz\t"{out_name}"', "\t.globl\ttin", "tin:",
              '\t.asciz\t""', ""]
    return "\n".join(lines), layout


def expected(text, names):
    """The area after every case has run on the model, in RunCases's
    order, and the masks of the stored SRs (byte offset in the area ->
    mask). A case the model cannot run is a ModelError naming it."""
    m = Machine(Program(text))
    for n, name in enumerate(names):
        try:
            m.call(f"tc_{n}", limit=100_000)
        except ModelError as e:
            raise ModelError(f"case {name!r}: {e}") from None
    start = m.program.labels["tarea"]
    size = m.read(m.program.labels["tsize"], False)
    masks = {a - start: mask for a, mask in m.sr_masks.items()}
    return bytes(m.mem[start:start + size]), masks


def main(argv):
    if len(argv) != 6 or argv[1] not in GROUPS:
        print(__doc__, file=sys.stderr)
        return 1
    group, part, parts, out_s, out_json = argv[1:]
    part, parts = int(part), int(parts)
    if not 0 <= part < parts:
        print(f"cases.py: part {part} of {parts}", file=sys.stderr)
        return 1
    cases = GROUPS[group]()
    chunk = cases[part::parts]
    out_name = f"{group[:5].upper()}{part}.OUT"
    text, layout = assemble(chunk, out_name)
    try:
        expected(text, [c.name for c in chunk])
    except ModelError as e:
        print(f"cases.py: {group} part {part}: the model refuses: {e}",
              file=sys.stderr)
        return 1
    with open(out_s, "w") as f:
        f.write(text)
    with open(out_json, "w") as f:
        json.dump({"group": group, "part": part, "out": out_name,
                   "cases": layout}, f, indent=0)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
