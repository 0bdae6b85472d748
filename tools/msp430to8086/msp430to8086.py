#!/usr/bin/env python3
"""msp430to8086 - turns clang's MSP430 assembly into NASM source for the 8086.

TALMO.COM is built from the C++ sources by clang for the MSP430, a 16-bit
little-endian machine whose int and pointers are the 8086 tiny model's. This
tool lowers that assembly, instruction by instruction, to 8086 code that
NASM assembles under "CPU 8086"; NASM then refuses any later instruction.

Usage:
  msp430to8086.py translate -o OUT.asm [--map MAP] [--asm X.asm]... IN.s...
      Writes one NASM program: the --asm files (included in the order given,
      the start-up code first), then the code and data of IN.s reachable
      from the names those files use. With --map, NASM writes a symbol map
      there, for "check".
  msp430to8086.py check --map MAP --com FILE.COM
      Fails when FILE.COM passes the .COM limit or when the memory a run
      needs (com_memory_needed in the map) does not fit in one segment.
Every input the tool does not understand is refused with file:line and the
reason, and status 1; it never guesses.

Registers as built (chosen for size: the most used registers of clang's
code in 8086 registers, R13 where it has byte halves, R10 where it can
index):
  R12 R13 R14 R15 -> BX CX DI DX   (arguments and results)
  R10             -> SI            (callee-saved)
  R4 .. R9, R11   -> memory words msp_r4 .. msp_r11 (R4..R9 callee-saved,
                     so pushed and popped by the functions that use them,
                     through the shared routines msp_save_K/msp_restore_K)
  R1 (SP)         -> SP; MSP430 push, call and ret move it by 2 as the
                     8086's do, so stack frames keep their layout.
  R2 (SR)         -> the 8086 flags (see below); R0 and R3 are refused.
  AX, BP          -> scratch. BP addresses the stack and the bases the 8086
                     cannot index by (DX, CX, memory words); a .COM program
                     has SS = DS, so [BP+n] reaches our data.
Hand-written NASM routines called from C++ take their arguments in BX, CX,
DI, DX and give the result in BX (BX:CX for 32 bits); they may change AX,
BP, BX, CX, DI, DX, msp_r11 and the flags, and keep SP, SI, msp_r4 ..
msp_r9 and the segment registers. They name R4..R11 as MSP_R4..MSP_R11,
which the output defines.

The flag rule: the MSP430 flags a reader takes (a conditional jump, ADDC,
SUBC, RRC, or R2 as a source) come from the last instruction before it
that set them, on every path to it: the code is cut into blocks at its
labels, and the flags flow from block to block along the jumps and falls
between them. A function's entry, a label whose address is taken and
every label but clang's block labels (.LBB..., .Ltmp...), which only its
own function's jumps reach, leave them unknown; a reader of flags that a
call has left is refused. Each reader is translated for the kind of its
setters, because the 8086 keeps the same facts differently:
  - after SUB, CMP, SUBC, TST, DEC the MSP430 C is "no borrow", the 8086
    CF is "borrow": C = not CF;
  - after ADD, ADDC, INC, RRA, RRC, CLRC, SETC: C = CF;
  - after AND, BIT, XOR, INV, SXT the MSP430 C is "not zero": C = not ZF;
  - V agrees everywhere except after XOR, INV and RRC, where reading it
    is refused; Z and N agree everywhere (after RRC, whose 8086 RCR sets
    neither, they are set from the result where read).
A reader whose setters differ in kind, or with no setter on some path, is
refused. MOV, BIS, BIC and SWPB set no MSP430 flags but some of their
8086 forms do: where a later reader needs the flags, they get forms that
keep them (or PUSHF/POPF); INC and DEC become ADD and SUB where a reader
needs the carry or the overflow of their MSP430 forms.
"""

import os
import re
import sys

import guard

# ---------------------------------------------------------------------------
# Errors


class Refusal(Exception):
    """An input this tool does not understand: where, and why."""

    def __init__(self, where, reason):
        super().__init__(f"{where}: {reason}")


# ---------------------------------------------------------------------------
# The register mapping

REG8086 = {12: "bx", 13: "cx", 14: "di", 15: "dx", 10: "si"}
BYTE8086 = {"bx": "bl", "dx": "dl", "cx": "cl", "ax": "al"}
HIGH8086 = {"bx": "bh", "dx": "dh", "cx": "ch", "ax": "ah"}
BASE8086 = ("bx", "si", "di")  # registers the 8086 can index by (BP aside)
MEMREGS = [n for n in range(4, 12) if n not in REG8086]


def memreg(n):
    return f"msp_r{n}"


# The MSP430 EABI's floating-point routines: d (double) or f (float) in
# the operands' types (fixdli: double to long, fltulf: unsigned long to
# float). The integer ones (divul, mpyll, remli, ...) have neither there.
SOFT_FLOAT = re.compile(r"^__mspabi_(?:(?:add|sub|mpy|div|cmp|neg)[df]|"
                        r"cvt(?:df|fd)|fix[df]\w+|flt\w+[df])$")

NASM_WORDS = {"ax", "bx", "cx", "dx", "si", "di", "sp", "bp", "al", "ah",
              "bl", "bh", "cl", "ch", "dl", "dh", "cs", "ds", "es", "ss",
              "byte", "word", "dword", "qword", "near", "far", "short",
              "strict", "seg", "wrt", "abs", "rel", "nosplit", "to", "ptr",
              "times", "equ", "db", "dw", "dd", "dq", "resb", "resw", "resd",
              "align", "alignb", "section", "segment", "bits", "cpu", "org",
              "incbin", "global", "extern", "common", "static", "__sect__"}

# ---------------------------------------------------------------------------
# Reading clang's assembly

IDENT = r"[A-Za-z_.$][A-Za-z0-9_.$]*"
NUMBER = r"-?(?:0x[0-9a-fA-F]+|0|[1-9][0-9]*)"
EXPR = re.compile(rf"^(?:({NUMBER})|({IDENT})(?:([+-])({NUMBER}))?)$")


class Line:
    def __init__(self, where, kind, op, args, text):
        self.where = where    # "file:line"
        self.kind = kind      # "label", "insn" or "data"
        self.op = op          # label name, mnemonic or directive
        self.args = args      # operand strings
        self.text = text


class Chunk:
    """One section instance of one file: the unit kept or dropped."""

    def __init__(self, kind, key, where):
        self.kind = kind      # "text", "data" or "bss"
        self.key = key
        self.where = where
        self.lines = []
        self.defines = []     # symbols (translated names) defined in it
        self.refs = set()     # symbols it uses


def split_operands(text, where):
    """The comma-separated operands of a line, with quoted strings kept."""
    out, cur, quoted, i = [], "", False, 0
    while i < len(text):
        c = text[i]
        if quoted:
            cur += c
            if c == "\\" and i + 1 < len(text):
                cur += text[i + 1]
                i += 1
            elif c == '"':
                quoted = False
        elif c == '"':
            quoted = True
            cur += c
        elif c == ",":
            out.append(cur.strip())
            cur = ""
        else:
            cur += c
        i += 1
    if quoted:
        raise Refusal(where, "unterminated string")
    if cur.strip():
        out.append(cur.strip())
    return out


def strip_comment(text):
    """The line without its ';' comment (outside strings)."""
    quoted = escaped = False
    for i, c in enumerate(text):
        if escaped:
            escaped = False
        elif quoted and c == "\\":
            escaped = True
        elif c == '"':
            quoted = not quoted
        elif c == ";" and not quoted:
            return text[:i]
    return text


# The directives that name things and change no byte, and the forms of
# their operands clang writes: a name each, or as shown.
NAME = rf"^{IDENT}$"
IGNORED = {".file": [r'^"[^"]*"$'], ".ident": [r'^"[^"]*"$'],
           ".type": [NAME, r"^@(function|object)$"],
           ".size": [NAME, rf"^(?:{NUMBER}|{IDENT}-{IDENT})$"],
           ".addrsig": [], ".addrsig_sym": [NAME], ".globl": [NAME],
           ".local": [NAME], ".weak": [NAME], ".hidden": [NAME]}
DATA = {".short", ".byte", ".long", ".asciz", ".ascii", ".zero", ".p2align"}


def number(text, where, what):
    """The value of a number operand of what."""
    if not re.match(rf"^{NUMBER}$", text):
        raise Refusal(where, f"{what} {text!r} is not a number")
    return int(text, 0)


# The flags of each kind of section, as clang writes them.
SECTION_FLAGS = {"text": {"ax"}, "data": {"a", "aw", "aMS"}, "bss": {"aw"},
                 "note": {""}}


def section(args, where):
    """(kind, comdat group or None) of a .section: its name, then perhaps
    "flags", @type, and the entry size of an M section or the group of a
    G section and comdat."""
    name = args[0].strip('"')
    kind = section_kind(name, where)
    if len(args) == 1:
        return kind, None
    flags, rest = args[1], args[3:]
    if not re.match(r'^"[a-zA-Z]*"$', flags):
        raise Refusal(where, f"section flags {flags} not understood")
    flags, group = flags.strip('"'), None
    if "G" in flags:
        if len(rest) != 2 or rest[1] != "comdat" or \
                not re.match(NAME, rest[0]):
            raise Refusal(where, "section group not understood")
        flags, group = flags.replace("G", ""), rest[0]
    elif "M" in flags:
        if len(rest) != 1:
            raise Refusal(where, "an M section without its entry size")
        number(rest[0], where, "entry size")
    elif rest:
        raise Refusal(where, f"section arguments {', '.join(rest)} not "
                             "understood")
    kind_type = "@nobits" if kind == "bss" else "@progbits"
    if flags not in SECTION_FLAGS[kind] or args[2:3] != [kind_type]:
        raise Refusal(where, f"section {name} with flags \"{flags}\" and "
                             f"{' '.join(args[2:3]) or 'no type'} is not "
                             f"a {kind} section as clang writes one")
    return kind, group


def section_kind(name, where):
    if name == ".text" or name.startswith(".text."):
        return "text"
    if (name in (".rodata", ".data") or name.startswith(".rodata.") or
            name.startswith(".data.")):
        return "data"
    if name == ".bss" or name.startswith(".bss."):
        return "bss"
    if name == ".note.GNU-stack":
        return "note"
    raise Refusal(where, f"section {name} is not one this tool knows")


class Module:
    """One input file: its chunks and its symbol names."""

    def __init__(self, path, index):
        self.path = path
        self.index = index
        self.chunks = []
        self.globals = set()
        self.weak = set()
        self.aliases = {}     # name -> the name it stands for (.set)
        self.locals = set()   # names defined here and not global

    def name(self, sym):
        """The NASM name of a symbol of this file: names local to the file
        made unique to it."""
        if sym.startswith(".L"):
            return f"L{self.index}_{sym[2:]}"
        if sym in self.locals:
            return f"L{self.index}_{sym}"
        return sym


def parse(path, index):
    mod = Module(path, index)
    chunks = {}
    cur = None

    def enter(kind, key, where, group=None):
        nonlocal cur
        if key not in chunks:
            chunks[key] = Chunk(kind, key, where)
            chunks[key].group = group
            mod.chunks.append(chunks[key])
        cur = chunks[key]

    with open(path, encoding="latin-1") as f:
        lines = f.read().split("\n")
    for n, raw in enumerate(lines, 1):
        where = f"{path}:{n}"
        text = strip_comment(raw).strip()
        if not text:
            continue
        m = re.match(rf"^({IDENT}):\s*(.*)$", text)
        if m:
            if cur is None:
                raise Refusal(where, "label outside any section")
            cur.lines.append(Line(where, "label", m.group(1), [], text))
            cur.defines.append(m.group(1))
            text = m.group(2).strip()
            if not text:
                continue
        parts = text.split(None, 1)
        op = parts[0]
        rest = parts[1] if len(parts) > 1 else ""
        args = split_operands(rest, where)
        if op in (".text", ".data", ".bss"):
            if args:
                raise Refusal(where, f"{op} takes no operands")
            enter(op[1:], op, where)
        elif op == ".section":
            if not args:
                raise Refusal(where, ".section without a name")
            kind, group = section(args, where)
            enter(kind, (args[0].strip('"'), group), where, group)
        elif op in IGNORED:
            forms = IGNORED[op]
            many = len(forms) == 1 and forms[0] == NAME
            if not (len(args) == len(forms) or many and args) or \
                    not all(re.match(forms[min(i, len(forms) - 1)], a)
                            for i, a in enumerate(args)):
                raise Refusal(where, f"{op} {rest} is not a form this tool "
                                     "knows")
            if op == ".globl":
                mod.globals.update(args)
            if op == ".weak":
                mod.globals.update(args)
                mod.weak.update(args)
        elif op == ".set":
            if len(args) != 2 or not re.match(rf"^{IDENT}$", args[0]) or \
                    not re.match(rf"^{IDENT}$", args[1]):
                raise Refusal(where, ".set other than one name for another")
            mod.aliases[args[0]] = args[1]
        elif op == ".comm":
            if len(args) != 3:
                raise Refusal(where, ".comm needs a name, size and alignment")
            align = number(args[2], where, ".comm alignment")
            if align < 1 or align & (align - 1):
                raise Refusal(where, f".comm alignment {align} is not a "
                                     "power of two")
            chunk = Chunk("bss", ("comm", args[0]), where)
            chunk.group = None
            chunk.lines.append(Line(where, "data", ".p2align",
                                    [str(align.bit_length() - 1)], text))
            chunk.lines.append(Line(where, "label", args[0], [], text))
            chunk.lines.append(Line(where, "data", ".zero", [args[1]], text))
            chunk.defines.append(args[0])
            mod.chunks.append(chunk)
        elif op.startswith("."):
            if op not in DATA:
                raise Refusal(where, f"directive {op} is not one this tool "
                                     "knows")
            if cur is None:
                raise Refusal(where, "data outside any section")
            cur.lines.append(Line(where, "data", op, args, text))
        else:
            if cur is None or cur.kind != "text":
                raise Refusal(where, "instruction outside a code section")
            cur.lines.append(Line(where, "insn", op.lower(), args, text))
    for chunk in mod.chunks:
        if chunk.kind == "note" and any(l.kind != "label"
                                        for l in chunk.lines):
            raise Refusal(chunk.where, "contents in a note section")
    mod.chunks = [c for c in mod.chunks if c.kind != "note"]
    defined = {n for c in mod.chunks for n in c.defines} | set(mod.aliases)
    mod.locals = {n for n in defined if n not in mod.globals}
    for chunk in mod.chunks:
        chunk.defines = [mod.name(n) for n in chunk.defines]
        for line in chunk.lines:
            if line.kind == "label":
                line.op = mod.name(line.op)
    mod.aliases = {mod.name(a): mod.name(b) for a, b in mod.aliases.items()}
    return mod


# ---------------------------------------------------------------------------
# Operands


class Operand:
    """One MSP430 operand: mode, register number and expression."""

    def __init__(self, mode, reg=None, expr=None):
        self.mode = mode      # "reg", "idx", "ind", "inc", "abs", "imm"
        self.reg = reg
        self.expr = expr      # NASM expression text, or None

    def __repr__(self):
        return f"Operand({self.mode}, {self.reg}, {self.expr})"


def parse_reg(text):
    m = re.match(r"^(?:r([0-9]|1[0-5])|(pc|sp|sr|cg))$", text)
    if not m:
        return None
    if m.group(1) is not None:
        return int(m.group(1))
    return {"pc": 0, "sp": 1, "sr": 2, "cg": 3}[m.group(2)]


def parse_expr(text, mod, where, refs):
    m = EXPR.match(re.sub(r"\s*([+-])\s*", r"\1", text.strip()))
    if not m:
        raise Refusal(where, f"expression {text!r} is not one this tool "
                             "knows")
    if m.group(1) is not None:
        return str(int(m.group(1), 0))
    sym = mod.name(m.group(2))
    refs.add(sym)
    if m.group(3):
        return f"{sym}{m.group(3)}{int(m.group(4), 0)}"
    return sym


def parse_operand(text, mod, where, refs):
    reg = parse_reg(text)
    if reg is not None:
        return Operand("reg", reg)
    if text.startswith("#"):
        return Operand("imm", expr=parse_expr(text[1:], mod, where, refs))
    if text.startswith("&"):
        return Operand("abs", expr=parse_expr(text[1:], mod, where, refs))
    m = re.match(r"^@(\w+)(\+?)$", text)
    if m and parse_reg(m.group(1)) is not None:
        return Operand("inc" if m.group(2) else "ind", parse_reg(m.group(1)))
    m = re.match(r"^(.+)\((\w+)\)$", text)
    if m and parse_reg(m.group(2)) is not None:
        return Operand("idx", parse_reg(m.group(2)),
                       parse_expr(m.group(1), mod, where, refs))
    raise Refusal(where, f"operand {text!r} is not a form this tool knows")


# ---------------------------------------------------------------------------
# Flags

TWO_OPS = {"mov", "add", "addc", "sub", "subc", "cmp", "and", "bit", "bic",
           "bis", "xor"}
JUMPS = {"jmp": None, "jeq": "Z", "jz": "Z", "jne": "Z", "jnz": "Z",
         "jhs": "C", "jc": "C", "jlo": "C", "jnc": "C", "jn": "N",
         "jge": "NV", "jl": "NV"}
# The other instructions this tool translates, and their operand counts.
OPERANDS = {"mov": 2, "add": 2, "addc": 2, "sub": 2, "subc": 2, "cmp": 2,
            "and": 2, "bit": 2, "bic": 2, "bis": 2, "xor": 2, "rra": 1,
            "rrc": 1, "swpb": 1, "sxt": 1, "push": 1, "call": 1, "clr": 1,
            "tst": 1, "inc": 1, "incd": 1, "dec": 1, "decd": 1, "pop": 1,
            "br": 1, "inv": 1, "ret": 0, "nop": 0, "clrc": 0, "setc": 0}
# The one-operand instructions whose operand is a source: any mode.
SOURCE_ONLY = {"push", "call", "br"}
# Those that may take @Rn as their operand (rra @r12 shifts the word at
# R12); every other destination is a register, x(Rn) or &address.
FORMAT_II = {"rra", "rrc", "swpb", "sxt"}


def mnemonic(line):
    """(instruction without .b or .w, whether .b) of an instruction line."""
    mn = line.op[:-2] if line.op.endswith(".w") else line.op
    byte = mn.endswith(".b")
    return (mn[:-2] if byte else mn), byte

# Which setter kinds keep which flags the MSP430 way (see the header).
C_SENSE = {"add": "add", "addc": "add", "rra": "add", "rrc": "add",
           "clrc": "add", "setc": "add", "sub": "sub", "subc": "sub",
           "cmp": "sub", "tst": "sub", "inc": "add", "incd": "add",
           "dec": "sub", "decd": "sub", "and": "logic", "bit": "logic",
           "xor": "logic", "sxt": "logic", "inv": "logic"}
V_WRONG = {"xor", "rrc", "inv"}


def flag_use(line):
    """(flags set, flags read) by one MSP430 instruction."""
    op = line.op.split(".")[0]
    args = line.args
    reads = ""
    if op in JUMPS:
        reads = JUMPS[op] or ""
    elif op in ("addc", "subc", "rrc"):
        reads = "C"
    if op in TWO_OPS and args and args[0] in ("r2", "sr"):
        reads += "CZNV"
    if op in ("clrc", "setc"):
        return "C", reads
    if op in ("call",):
        return "CZNV", reads
    if op in C_SENSE:
        return "CZNV", reads
    return "", reads


# ---------------------------------------------------------------------------
# Translation of one code chunk


class Translator:
    def __init__(self, mod, chunk, helpers, used_memregs):
        self.mod = mod
        self.chunk = chunk
        self.out = []
        self.helpers = helpers
        self.used_memregs = used_memregs
        self.bp = None        # what BP holds: ("sp", d) = R1 + d, or None
        self.sp_extra = 0     # bytes this tool has pushed below R1 itself
        self.labels = 0       # labels of its own made so far

    def emit(self, text):
        self.out.append("        " + text)

    # -- operands --------------------------------------------------------

    def refuse(self, line, reason):
        raise Refusal(line.where, reason)

    def reg_name(self, n, line):
        if n == 1:
            return "sp"
        if n in REG8086:
            return REG8086[n]
        if n in MEMREGS:
            self.used_memregs.add(n)
            return None
        self.refuse(line, f"register r{n} is not one this tool maps")

    def base(self, n, line):
        """An 8086 base register holding the value of MSP430 register n."""
        name = self.reg_name(n, line)
        if name in BASE8086:
            return name, 0
        if n == 1:
            if self.bp is not None and self.bp[0] == "sp":
                return "bp", self.bp[1]
            self.emit("mov bp, sp")
            self.bp = ("sp", -self.sp_extra)
            return "bp", -self.sp_extra
        self.emit(f"mov bp, {name}" if name else f"mov bp, [{memreg(n)}]")
        self.bp = None
        return "bp", 0

    def place(self, opd, byte, line):
        """NASM text for a register, memory or immediate operand; any set-up
        it needs is emitted first. Returns (kind, text): kind "r" for an
        8086 register, "m" for memory, "i" for an immediate."""
        size = "byte" if byte else "word"
        if opd.mode == "reg":
            if opd.reg == 2:
                self.refuse(line, "the status register in this place")
            name = self.reg_name(opd.reg, line)
            if name is None:
                return "m", f"{size} [{memreg(opd.reg)}]"
            if byte:
                if name not in BYTE8086:
                    return "r16", name  # no byte half: the caller copes
                return "r", BYTE8086[name]
            return "r", name
        if opd.mode == "imm":
            return "i", opd.expr
        if opd.mode == "ax":
            return "r", "al" if byte else "ax"
        if opd.mode == "abs":
            return "m", f"{size} [{opd.expr}]"
        if opd.mode in ("idx", "ind", "inc"):
            reg, delta = self.base(opd.reg, line)
            disp = opd.expr if opd.mode == "idx" else "0"
            if delta:
                disp = f"{disp}{-delta:+d}"
            if disp == "0":
                return "m", f"{size} [{reg}]"
            return "m", f"{size} [{reg}+{disp}]"
        self.refuse(line, "operand form not known")

    def after_inc(self, opd, byte, line, live=True):
        """The increment of an @Rn+ source, after its use; it keeps the
        flags the instruction has just set or left where they are live."""
        if opd.mode != "inc":
            return
        if opd.reg == 1:
            self.refuse(line, "@sp+ other than as pop")
        name = self.reg_name(opd.reg, line)
        step = 1 if byte else 2
        if name in BASE8086:
            self.emit(f"lea {name}, [{name}+{step}]")
            return
        target = name or f"word [{memreg(opd.reg)}]"
        if live:
            self.emit("pushf")
        for _ in range(step):
            self.emit(f"inc {target}")
        if live:
            self.emit("popf")

    def source(self, opd, byte, line):
        """A source operand: register, memory or immediate NASM text, with
        a register lacking a byte half copied to AX."""
        kind, text = self.place(opd, byte, line)
        if kind == "r16":
            self.emit(f"mov ax, {text}")
            return "r", "al"
        return kind, text

    # -- writes to a register destination ---------------------------------

    def written(self, opd):
        """Forget what BP caches when its source is written."""
        if opd.mode == "reg" and opd.reg == 1:
            self.bp = None

    # -- instruction forms ------------------------------------------------

    def two(self, op86, src, dst, byte, line, live, writes=True):
        """An 8086 two-operand op86 dst, src for an MSP430 op src, dst."""
        if dst.mode == "imm":
            self.refuse(line, "an immediate destination")
        if src.mode == "inc" and dst.mode != "reg" and dst.reg == src.reg:
            self.refuse(line, "@Rn+ with a destination based on Rn")
        acc = "al" if byte else "ax"
        if src.mode == "reg" and src.reg == 2:
            self.status_source(line)
            skind, stext = "r", acc
        elif src.mode == "ax":
            skind, stext = "r", acc
        else:
            skind, stext = self.place(src, byte, line)
        in_reg = dst.mode == "ax" or (dst.mode == "reg" and
                                      dst.reg not in MEMREGS)
        dst_r16 = byte and dst.mode == "reg" and in_reg and \
            self.reg_name(dst.reg, line) not in BYTE8086
        # The 8086 has no memory-to-memory form: the source goes to AX
        # first, before the destination may need BP for itself.
        borrowed = False
        if skind == "r16":
            if dst_r16 and op86 != "mov":
                self.emit("push bx")
                self.emit(f"mov bx, {stext}")
                skind, stext, borrowed = "r", "bl", True
            else:
                self.emit(f"mov ax, {stext}")
                skind, stext = "r", "al"
        elif skind == "m" and not in_reg:
            self.emit(f"mov {acc}, {stext}")
            skind, stext = "r", acc
        if dst_r16 and stext == "al" and op86 != "mov":
            self.emit("push bx")
            self.emit("mov bx, ax")
            stext, borrowed = "bl", True
        dkind, dtext = self.place(dst, byte, line)
        if dkind == "r16":
            # SI or DI as a byte destination: the work is done in AL.
            if op86 == "mov":
                if stext != "al":
                    self.emit(f"mov al, {stext}")
            else:
                self.emit(f"mov ax, {dtext}")
                self.emit(f"{op86} al, {stext}")
            if borrowed:
                self.emit("pop bx")
            if writes:
                self.emit("mov ah, 0")
                self.emit(f"mov {dtext}, ax")
        else:
            if op86 != "mov" or dtext != stext:
                self.emit(f"{op86} {dtext}, {stext}")
            if byte and writes and dst.mode == "reg":
                self.clear_high(dst, line)
        self.after_inc(src, byte, line, live)

    def clear_high(self, dst, line):
        """MSP430 byte ops to a register clear its high byte."""
        name = self.reg_name(dst.reg, line)
        if name is None:
            self.emit(f"mov byte [{memreg(dst.reg)}+1], 0")
        elif name in HIGH8086:
            self.emit(f"mov {HIGH8086[name]}, 0")
        else:
            self.refuse(line, "byte result in a register with no byte half")

    def status_source(self, line):
        """R2 read as data: the MSP430 status word, built in AX by a helper
        that keeps the 8086 flags as they are."""
        sense = self.sense_of(line, "CZNV")
        self.helpers.add(("status", sense))
        self.emit(f"call msp_status_{sense}")
        self.bp = None

    def sense_of(self, line, flags):
        """How the 8086 holds the flags this reader takes: the sense of C
        (see the header), the same on every path to it."""
        setter = self.setters[id(line)]
        kinds = set().union(*(setter[f] for f in flags))
        if not all(setter[f] for f in flags):
            self.refuse(line, "reads flags in code that no path "
                              "reaches")
        if "unknown" in kinds:
            self.refuse(line, f"reads flags {flags} that are not set on "
                              "every path to it")
        if "call" in kinds:
            self.refuse(line, "reads flags that a call has left")
        wrong = kinds & V_WRONG if "V" in flags else set()
        if wrong:
            self.refuse(line, f"reads V after {sorted(wrong)[0]}, which the "
                              "8086 sets differently")
        if "C" not in flags:
            return "add"  # Z and N agree for every setter
        senses = {C_SENSE[k] for k in setter["C"]}
        if len(senses) != 1:
            self.refuse(line, "reads C set in different ways on different "
                              "paths")
        return senses.pop()

    # -- one instruction --------------------------------------------------

    def insn(self, line, live, needed):
        """Translates one instruction. live: flags read after it in its
        block; needed: the flags its readers take from it."""
        op, byte = mnemonic(line)
        if op in JUMPS:
            if len(line.args) != 1:
                self.refuse(line, f"{line.op} takes 1 operand")
            return self.jump(op, line)
        args = [parse_operand(a, self.mod, line.where, self.chunk.refs)
                for a in line.args]
        if len(args) != OPERANDS[op]:
            self.refuse(line, f"{line.op} takes {OPERANDS[op]} operands")
        if byte and op in ("swpb", "sxt", "push", "call", "br", "pop",
                           "incd", "decd"):
            self.refuse(line, f"{line.op} is not a form this tool knows")
        if args and op not in SOURCE_ONLY:
            dst = args[-1]
            if dst.mode == "reg" and dst.reg == 2:
                self.refuse(line, "the status register as a destination")
            if dst.mode == "inc":
                self.refuse(line, f"@Rn+ as the operand of {line.op}")
            if dst.mode == "ind" and op not in FORMAT_II:
                self.refuse(line, "@Rn as a destination, which the MSP430 "
                                  "cannot encode")
        return getattr(self, "op_" + op)(args, byte, line, live, needed)

    def jump(self, op, line):
        name = line.args[0]
        if not re.match(rf"^{IDENT}$", name):
            self.refuse(line, f"jump target {name!r} is not a label")
        label = self.mod.name(name)
        self.chunk.refs.add(label)
        if op == "jmp":
            self.emit(f"jmp {label}")
            return
        cond = {"jeq": "z", "jz": "z", "jne": "nz", "jnz": "nz",
                "jn": "s", "jge": "ge", "jl": "l"}.get(op)
        if op in ("jhs", "jc", "jlo", "jnc"):
            high = op in ("jhs", "jc")
            sense = self.sense_of(line, "C")
            if sense == "add":
                cond = "c" if high else "nc"
            elif sense == "sub":
                cond = "nc" if high else "c"
            else:
                cond = "nz" if high else "z"
        else:
            self.sense_of(line, JUMPS[op])
        self.emit(f"j{cond} {label}")

    def keep_flags(self, live, emit_ops):
        """Emits ops that change the 8086 flags, kept around them when a
        later reader needs them."""
        if live:
            self.emit("pushf")
            self.sp_extra += 2
        emit_ops()
        if live:
            self.sp_extra -= 2
            self.emit("popf")

    def op_mov(self, args, byte, line, live, needed):
        src, dst = args
        if dst.mode == "reg" and dst.reg == 0:
            self.refuse(line, "a move to the program counter")
        if byte and dst.mode == "reg":
            self.mov_byte_to_reg(src, dst, line, live)
        else:
            self.two("mov", src, dst, byte, line, live)
        self.written(dst)

    def mov_byte_to_reg(self, src, dst, line, live):
        """mov.b to a register: the byte, its high byte cleared."""
        name = self.reg_name(dst.reg, line)
        if src.mode == "imm":
            target = name or f"word [{memreg(dst.reg)}]"
            self.emit(f"mov {target}, ({src.expr}) & 0xff")
            return
        if src.mode == "reg" and src.reg == 2:
            self.refuse(line, "a byte read of the status register")
        skind, stext = self.source(src, True, line)
        if name in HIGH8086:
            self.emit(f"mov {BYTE8086[name]}, {stext}")
            self.emit(f"mov {HIGH8086[name]}, 0")
        else:
            if stext != "al":
                self.emit(f"mov al, {stext}")
            self.emit("mov ah, 0")
            self.emit(f"mov {name or '[' + memreg(dst.reg) + ']'}, ax")
        self.after_inc(src, True, line)

    def op_add(self, args, byte, line, live, needed):
        src, dst = args
        if src.mode == "imm" and dst.mode == "reg" and dst.reg == 1:
            self.emit(f"add sp, {src.expr}")
            if self.bp is not None:
                self.bp = self.adjust_bp(src.expr, -1)
            return
        self.two("add", src, dst, byte, line, live)
        self.written(dst)

    def adjust_bp(self, expr, sign):
        try:
            n = int(expr)
        except ValueError:
            return None
        return ("sp", self.bp[1] + sign * n)

    def op_sub(self, args, byte, line, live, needed):
        src, dst = args
        if src.mode == "imm" and dst.mode == "reg" and dst.reg == 1:
            self.emit(f"sub sp, {src.expr}")
            if self.bp is not None:
                self.bp = self.adjust_bp(src.expr, 1)
            return
        self.two("sub", src, dst, byte, line, live)
        self.written(dst)

    def op_addc(self, args, byte, line, live, needed):
        self.carry_in(line, "add")
        self.two("adc", args[0], args[1], byte, line, live)
        self.written(args[1])

    def op_subc(self, args, byte, line, live, needed):
        self.carry_in(line, "sub")
        self.two("sbb", args[0], args[1], byte, line, live)
        self.written(args[1])

    def carry_in(self, line, want):
        """Puts the MSP430 carry into CF the way the 8086 op takes it."""
        sense = self.sense_of(line, "C")
        if sense == "logic":
            self.refuse(line, "carry in after an instruction that sets C "
                              "from Z")
        if sense != want:
            self.emit("cmc")

    def op_cmp(self, args, byte, line, live, needed):
        self.two("cmp", args[0], args[1], byte, line, live, writes=False)

    def op_and(self, args, byte, line, live, needed):
        self.two("and", args[0], args[1], byte, line, live)
        self.written(args[1])

    def op_xor(self, args, byte, line, live, needed):
        self.two("xor", args[0], args[1], byte, line, live)
        self.written(args[1])

    def op_bit(self, args, byte, line, live, needed):
        src, dst = args
        self.two("test", src, dst, byte, line, live, writes=False)

    def op_bis(self, args, byte, line, live, needed):
        self.keep_flags(live, lambda: self.two("or", args[0], args[1], byte,
                                               line, live))
        self.written(args[1])

    def op_bic(self, args, byte, line, live, needed):
        src, dst = args

        def ops():
            if src.mode == "imm":
                mask = f"~({src.expr}) & 0xff" if byte else \
                    f"~({src.expr}) & 0xffff"
                self.two("and", Operand("imm", expr=mask), dst, byte, line,
                         live)
                return
            if src.mode == "reg" and src.reg == 2:
                self.status_source(line)
            else:
                self.two("mov", src, Operand("ax"), byte, line, live)
            self.emit("not ax")
            self.two("and", Operand("ax"), dst, byte, line, live)
        self.keep_flags(live, ops)
        self.written(dst)

    def op_inv(self, args, byte, line, live, needed):
        # xor, not NOT: NOT sets no 8086 flags, and inv sets them as xor.
        self.two("xor", Operand("imm", expr="-1"), args[0], byte, line, live)
        self.written(args[0])

    def op_rra(self, args, byte, line, live, needed):
        self.shift("sar", args[0], byte, line)

    def op_rrc(self, args, byte, line, live, needed):
        self.carry_in(line, "add")
        result = self.shift("rcr", args[0], byte, line)
        if needed & set("ZN"):
            self.result_flags(result, byte)

    def result_flags(self, result, byte):
        """Z and N of a result whose 8086 op set only CF (RCR), with CF
        kept: TEST clears CF, so it is set again where it was."""
        if result.startswith(("byte", "word")):
            acc = "al" if byte else "ax"
            self.emit(f"mov {acc}, {result}")
            result = acc
        self.labels += 1
        carry = f"..@m{self.mod.index}_{self.labels}c"
        done = f"..@m{self.mod.index}_{self.labels}d"
        self.emit(f"jc {carry}")
        self.emit(f"test {result}, {result}")
        self.emit(f"jmp short {done}")
        self.out.append(f"{carry}:")
        self.emit(f"test {result}, {result}")
        self.emit("stc")
        self.out.append(f"{done}:")

    def shift(self, op86, dst, byte, line):
        """A one-bit shift of dst; gives where the result is."""
        kind, text = self.place(dst, byte, line)
        if kind == "i":
            self.refuse(line, "an immediate destination")
        if kind == "r16":
            self.emit(f"mov ax, {text}")
            self.emit(f"{op86} al, 1")
            self.emit("mov ah, 0")
            self.emit(f"mov {text}, ax")
            return "al"
        self.emit(f"{op86} {text}, 1")
        if byte and dst.mode == "reg":
            self.clear_high(dst, line)
        self.written(dst)
        return text

    def op_swpb(self, args, byte, line, live, needed):
        dst = args[0]
        kind, text = self.place(dst, False, line)
        if kind == "r" and text in HIGH8086:
            self.emit(f"xchg {BYTE8086[text]}, {HIGH8086[text]}")
            return
        if kind == "i":
            self.refuse(line, "an immediate destination")
        self.emit(f"mov ax, {text}")
        self.emit("xchg al, ah")
        self.emit(f"mov {text}, ax")
        self.written(dst)

    def op_sxt(self, args, byte, line, live, needed):
        dst = args[0]
        kind, text = self.place(dst, False, line)
        if kind == "i":
            self.refuse(line, "an immediate destination")
        src8 = BYTE8086.get(text) if kind == "r" else None
        if src8:
            self.emit(f"mov al, {src8}")
        else:
            self.emit(f"mov ax, {text}")
        self.emit("cbw")
        self.emit(f"mov {text}, ax")
        if needed:
            self.emit("test ax, ax")
        self.written(dst)

    def op_push(self, args, byte, line, live, needed):
        src = args[0]
        if src.mode == "reg" and src.reg == 2:
            self.refuse(line, "a push of the status register")
        if src.mode == "reg" and src.reg == 1:
            # The 8086 pushes SP as it is after the push, the 286 before.
            self.refuse(line, "a push of the stack pointer")
        kind, text = self.source(src, False, line)
        if kind == "i":
            self.emit(f"mov ax, {text}")
            text = "ax"
        self.emit(f"push {text}")
        self.after_inc(src, False, line)
        if self.bp is not None:
            self.bp = ("sp", self.bp[1] + 2)

    def op_pop(self, args, byte, line, live, needed):
        dst = args[0]
        # The MSP430 addresses such a destination with SP after the pop,
        # the 8086 with SP before it; clang never writes one.
        if dst.mode == "idx" and dst.reg == 1:
            self.refuse(line, "a pop to the stack, which the two machines "
                        "address apart")
        kind, text = self.place(dst, False, line)
        if kind == "i":
            self.refuse(line, "an immediate destination")
        self.emit(f"pop {text}")
        if self.bp is not None:
            self.bp = ("sp", self.bp[1] - 2)
        self.written(dst)

    def op_call(self, args, byte, line, live, needed):
        target = args[0]
        if target.mode == "imm":
            self.emit(f"call {target.expr}")
        else:
            if target.mode == "inc":
                self.refuse(line, "a call through @Rn+")
            kind, text = self.source(target, False, line)
            self.emit(f"call {text}")
        self.bp = None

    def op_br(self, args, byte, line, live, needed):
        target = args[0]
        if target.mode == "imm":
            self.emit(f"jmp {target.expr}")
        else:
            if target.mode == "inc":
                self.refuse(line, "a branch through @Rn+")
            kind, text = self.source(target, False, line)
            self.emit(f"jmp {text}")

    def op_ret(self, args, byte, line, live, needed):
        self.emit("ret")

    def op_nop(self, args, byte, line, live, needed):
        self.emit("nop")

    def op_clrc(self, args, byte, line, live, needed):
        self.emit("clc")

    def op_setc(self, args, byte, line, live, needed):
        self.emit("stc")

    def op_clr(self, args, byte, line, live, needed):
        dst = args[0]
        if byte and dst.mode != "reg":
            kind, text = self.place(dst, True, line)
            self.emit(f"mov {text}, 0")
            return
        name = self.reg_name(dst.reg, line) if dst.mode == "reg" else None
        if dst.mode == "reg" and name and not live:
            self.emit(f"xor {name}, {name}")
        else:
            self.op_mov([Operand("imm", expr="0"), dst], False, line, live,
                        needed)
        self.written(dst)

    def op_tst(self, args, byte, line, live, needed):
        dst = args[0]
        kind, text = self.place(dst, byte, line)
        if kind == "r":
            self.emit(f"test {text}, {text}")
        elif kind == "r16":
            self.emit(f"mov ax, {text}")
            self.emit("test al, al")
        elif kind == "m":
            self.emit(f"cmp {text}, 0")
        else:
            self.refuse(line, "an immediate destination")

    def op_inc(self, args, byte, line, live, needed):
        self.step(args[0], byte, line, needed, "inc", "add", 1)

    def op_incd(self, args, byte, line, live, needed):
        self.step(args[0], byte, line, needed, "inc", "add", 2)

    def op_dec(self, args, byte, line, live, needed):
        self.step(args[0], byte, line, needed, "dec", "sub", 1)

    def op_decd(self, args, byte, line, live, needed):
        self.step(args[0], byte, line, needed, "dec", "sub", 2)

    def step(self, dst, byte, line, needed, short, long, n):
        """inc/dec by n: the 8086's INC and DEC keep CF, so where a reader
        needs the MSP430 C, ADD or SUB instead."""
        kind, text = self.place(dst, byte, line)
        if kind == "i":
            self.refuse(line, "an immediate destination")
        # Two INCs or DECs may overflow on the first and not the second.
        if "C" in needed or kind == "r16" or (n == 2 and (kind == "m" or
                                                        needed)):
            self.two(long, Operand("imm", expr=str(n)), dst, byte, line,
                     needed)
        else:
            for _ in range(n):
                self.emit(f"{short} {text}")
            if byte and dst.mode == "reg":
                self.clear_high(dst, line)
        self.written(dst)

    # -- the chunk --------------------------------------------------------

    def flags(self):
        """For each instruction: the kinds of setter that each flag it reads
        may come from, the flags live after it, and the flags readers take
        from it. The flags may pass a label: each block (from a label to the
        next) gets, on entry, what every jump to it and the fall into it
        bring; a function's own entry, and a label whose address is taken,
        bring "unknown"."""
        blocks, cur = [], None
        for line in self.chunk.lines:
            if line.kind == "insn" and not (mnemonic(line)[0] in JUMPS or
                                            mnemonic(line)[0] in OPERANDS):
                # Before the flags are followed, which know only these.
                self.refuse(line, f"instruction {line.op} is not one this "
                                  "tool knows")
            if line.kind == "label":
                cur = {"label": line.op, "insns": []}
                blocks.append(cur)
            elif line.kind == "insn":
                if cur is None:
                    cur = {"label": None, "insns": []}
                    blocks.append(cur)
                cur["insns"].append(line)
        index = {b["label"]: i for i, b in enumerate(blocks) if b["label"]}
        taken = set()
        for line in self.chunk.lines:
            if line.kind == "insn" and line.op not in JUMPS:
                for a in line.args:
                    taken.update(re.findall(IDENT, a))
        local = {self.mod.name(n) for n in taken}

        def target(line):
            if line.op in JUMPS and line.args:
                return index.get(self.mod.name(line.args[0]))
            return None

        def falls(block):
            last = block["insns"][-1] if block["insns"] else None
            return last is None or last.op.split(".")[0] not in (
                "jmp", "br", "ret")

        unknown = {f: frozenset(["unknown"]) for f in "CZNV"}
        start = [dict(unknown) if i == 0 or b["label"] in local or
                 not re.match(r"^L\d+_(BB|tmp)", b["label"] or "")
                 else {f: frozenset() for f in "CZNV"}
                 for i, b in enumerate(blocks)]
        entry = [dict(s) for s in start]
        self.setters = {}
        changed = True
        while changed:
            changed = False
            for i, block in enumerate(blocks):
                state = dict(entry[i])
                for line in block["insns"]:
                    sets, reads = flag_use(line)
                    if reads:
                        self.setters[id(line)] = {f: state[f] for f in reads}
                    op = line.op.split(".")[0]
                    for f in sets:
                        state[f] = frozenset([op])
                    t = target(line)
                    if t is not None:
                        changed |= self.merge(entry, t, state)
                if falls(block) and i + 1 < len(blocks):
                    changed |= self.merge(entry, i + 1, state)
        # Liveness, backwards, to a fixed point in the same way.
        live_in = [set() for _ in blocks]
        live_after = {}
        changed = True
        while changed:
            changed = False
            for i in reversed(range(len(blocks))):
                block = blocks[i]
                live = set(live_in[i + 1]) if falls(block) and \
                    i + 1 < len(blocks) else set()
                for line in reversed(block["insns"]):
                    t = target(line)
                    if t is not None:
                        if line.op == "jmp":
                            live = set()
                        live |= live_in[t]
                    live_after[id(line)] = set(live)
                    sets, reads = flag_use(line)
                    live = (live - set(sets)) | set(reads)
                if live != live_in[i]:
                    live_in[i] = live
                    changed = True
        needed = {}
        for block in blocks:
            for line in block["insns"]:
                sets, _ = flag_use(line)
                got = live_after[id(line)] & set(sets)
                if got:
                    needed[id(line)] = got
        return live_after, needed

    @staticmethod
    def merge(entry, i, state):
        """Adds a path's flags to block i's entry; whether it grew."""
        grown = False
        for f, kinds in state.items():
            if not kinds <= entry[i][f]:
                entry[i][f] = entry[i][f] | kinds
                grown = True
        return grown

    def saves(self, lines, i):
        """The K of a run "push r10 .. push rK" from lines[i] (K < 10), as
        clang starts a function that keeps R10..RK, else None."""
        k = 10
        while i + 10 - k < len(lines):
            line = lines[i + 10 - k]
            if line.kind != "insn" or line.op != "push" or \
                    line.args != [f"r{k}"] or k < 4:
                break
            k -= 1
        return k + 1 if k < 9 else None

    def restores(self, lines, i):
        """The K of a run "pop rK .. pop r10, ret" from lines[i] (K < 10),
        as clang ends such a function, else None."""
        first = lines[i]
        if first.kind != "insn" or first.op != "pop" or \
                not re.match(r"^r[4-9]$", first.args[0] if first.args
                             else ""):
            return None
        k = int(first.args[0][1:])
        for n in range(k, 11):
            j = i + n - k
            if j >= len(lines) or lines[j].kind != "insn" or \
                    lines[j].op != "pop" or lines[j].args != [f"r{n}"]:
                return None
        j = i + 11 - k
        if j < len(lines) and lines[j].kind == "insn" and lines[j].op == "ret":
            return k
        return None

    def run(self):
        live_after, needed = self.flags()
        lines, i = self.chunk.lines, 0
        while i < len(lines):
            line = lines[i]
            i += 1
            # The saving and restoring of R10..RK is shared by every
            # function: a call and a jump instead of 4 bytes a register.
            k = self.saves(lines, i - 1)
            if k is not None:
                for n in range(10, k - 1, -1):
                    self.out.append(f"        ; push\tr{n}")
                self.emit(f"call msp_save_{k}")
                self.helpers.add(("save", k))
                self.bp = None
                i += 10 - k
                continue
            k = self.restores(lines, i - 1)
            if k is not None:
                for n in range(k, 11):
                    self.out.append(f"        ; pop\tr{n}")
                self.out.append("        ; ret")
                self.emit(f"jmp msp_restore_{k}")
                self.helpers.add(("restore", k))
                i += 11 - k
                continue
            if line.kind == "label":
                self.out.append(f"{line.op}:")
                self.bp = None
            elif line.kind == "insn":
                self.out.append(f"        ; {line.text}")
                self.insn(line, live_after.get(id(line), set()),
                          needed.get(id(line), set()))
            elif line.op == ".p2align":
                alignment(line)   # code needs none on the 8086
            else:
                self.refuse(line, f"data directive {line.op} in code")
        return drop_reloads(self.out)


# A move back of what the move just before it moved: AX and the other
# operand are equal already. Only registers and stack words: a word of our
# data may be one that an interrupt handler changes.
RELOAD = re.compile(r"^        mov (ax|bx|si|di|dx|cx|word \[bp[^\]]*\]), "
                    r"(ax|bx|si|di|dx|cx|word \[bp[^\]]*\])$")


def drop_reloads(out):
    """The translated lines without such moves back."""
    kept, last = [], None
    for text in out:
        if text.startswith("        ;"):
            kept.append(text)
            continue
        m = RELOAD.match(text)
        if m and last and (m.group(1), m.group(2)) == (last[1], last[0]) \
                and "ax" in (m.group(1), m.group(2)):
            continue
        last = (m.group(1), m.group(2)) if m else None
        kept.append(text)
    return kept


# How each sense finds the MSP430 C in the saved 8086 flags (in BP): the
# bit to test, and whether C is that bit set (True) or clear (False).
CARRY_BIT = {"add": ("1", True), "sub": ("1", False), "logic": ("0x40", False)}


def status_helper(sense):
    """A routine giving the MSP430 status word (C bit 0, Z bit 1, N bit 2,
    V bit 8) in AX for flags of this sense, keeping the flags and every
    register but AX and BP."""
    bit, when_set = CARRY_BIT[sense]
    body = ["pushf", "pushf", "pop bp", "xor ax, ax",
            f"test bp, {bit}", f"{'jz' if when_set else 'jnz'} .c",
            "inc ax", ".c:",
            "test bp, 0x40", "jz .z", "or al, 2", ".z:",
            "test bp, 0x80", "jz .n", "or al, 4", ".n:",
            "test bp, 0x800", "jz .v", "or ah, 1", ".v:",
            "popf", "ret"]
    return [f"msp_status_{sense}:"] + [
        b if b.startswith(".") else "        " + b for b in body]


def register_text(n):
    return REG8086[n] if n in REG8086 else f"word [{memreg(n)}]"


def helper_lines(helpers):
    """The shared routines the kept code calls: the status words, and the
    saving and restoring of R10..RK (the restores as one chain)."""
    out = []
    for kind, arg in sorted(helpers, key=str):
        if kind == "status":
            out += status_helper(arg)
        elif kind == "save":
            out += [f"msp_save_{arg}:", "        pop ax"]
            out += [f"        push {register_text(n)}"
                    for n in range(10, arg - 1, -1)]
            out += ["        jmp ax"]
    restores = [arg for kind, arg in helpers if kind == "restore"]
    if restores:
        for n in range(min(restores), 10):
            out += [f"msp_restore_{n}:", f"        pop {register_text(n)}"]
        out += [f"        pop {register_text(10)}", "        ret"]
    return out


# ---------------------------------------------------------------------------
# Data


def unescape(text, where):
    if len(text) < 2 or text[0] != '"' or text[-1] != '"':
        raise Refusal(where, f"string {text!r} is not quoted")
    body, out, i = text[1:-1], [], 0
    # The escapes of clang's assembler: these, \ooo and \xhh.
    simple = {"n": 10, "r": 13, "t": 9, '"': 34, "\\": 92, "b": 8, "f": 12}
    while i < len(body):
        c = body[i]
        if c != "\\":
            out.append(ord(c))
            i += 1
            continue
        if i + 1 >= len(body):
            raise Refusal(where, "string ends in a backslash")
        e = body[i + 1]
        if e in simple:
            out.append(simple[e])
            i += 2
        elif e in "01234567" or e == "x":
            m = re.match(r"[0-7]{1,3}" if e != "x" else r"x([0-9a-fA-F]+)",
                         body[i + 1:])
            if not m:
                raise Refusal(where, "\\x with no digits")
            value = int(m.group(0), 8) if e != "x" else int(m.group(1), 16)
            if value > 0xff:
                raise Refusal(where, f"escape \\{m.group(0)} is more than "
                                     "a byte")
            out.append(value)
            i += 1 + len(m.group(0))
        else:
            raise Refusal(where, f"escape \\{e} is not one this tool knows")
    return out


def alignment(line):
    """The bytes a .p2align line aligns to: a power of two alone, with no
    fill value or limit."""
    if len(line.args) != 1 or not re.match(r"^[0-9]$", line.args[0]):
        raise Refusal(line.where, f".p2align {', '.join(line.args)} is not "
                                  "a form this tool knows")
    return 1 << int(line.args[0])


def data_lines(mod, chunk):
    out = []
    bss = chunk.kind == "bss"
    for line in chunk.lines:
        if line.kind == "label":
            out.append(f"{line.op}:")
            continue
        if line.kind != "data":
            raise Refusal(line.where, "an instruction in a data section")
        op, args = line.op, line.args
        if op == ".p2align":
            n = alignment(line)
            if n > 1:
                out.append(f"        {'alignb' if bss else 'align'} {n}"
                           + ("" if bss else ", db 0"))
        elif op == ".zero":
            if len(args) not in (1, 2) or (len(args) == 2 and
                                           number(args[1], line.where,
                                                  ".zero fill") != 0):
                raise Refusal(line.where, ".zero not understood")
            n = number(args[0], line.where, ".zero size")
            out.append(f"        resb {n}" if bss else
                       f"        times {n} db 0")
        elif op in (".short", ".byte", ".long"):
            size = {".short": "w", ".byte": "b", ".long": "d"}[op]
            values = [parse_expr(a, mod, line.where, chunk.refs)
                      for a in args]
            if bss:
                if any(v != "0" for v in values):
                    raise Refusal(line.where, "a value in a zeroed section")
                out.append(f"        res{size} {len(values)}")
            else:
                out.append(f"        d{size} {', '.join(values)}")
        elif op in (".asciz", ".ascii"):
            if bss:
                raise Refusal(line.where, "a string in a zeroed section")
            for a in args:
                data = unescape(a, line.where) + ([0] if op == ".asciz"
                                                   else [])
                for i in range(0, len(data), 16):
                    out.append("        db " + ", ".join(
                        str(b) for b in data[i:i + 16]))
        else:
            raise Refusal(line.where, f"directive {op} not understood")
    return out


# ---------------------------------------------------------------------------
# The program


def nasm_names(path):
    """(names defined, names used) by a hand-written NASM file."""
    defined, used = set(), set()
    with open(path, encoding="latin-1") as f:
        for raw in f:
            text = re.sub(r"'[^']*'|\"[^\"]*\"", "", raw.split(";")[0])
            m = re.match(rf"^\s*({IDENT})(?::|\s+equ\b)", text, re.I)
            if m and not m.group(1).startswith("."):
                defined.add(m.group(1))
            used.update(re.findall(IDENT, text))
    return defined, used


def collect_refs(mod, chunk):
    """The symbols a chunk uses, without translating it."""
    for line in chunk.lines:
        if line.kind == "insn" and line.op in JUMPS:
            if len(line.args) == 1 and re.match(rf"^{IDENT}$", line.args[0]):
                chunk.refs.add(mod.name(line.args[0]))
        elif line.kind == "insn":
            for a in line.args:
                parse_operand(a, mod, line.where, chunk.refs)
        elif line.kind == "data" and line.op in (".short", ".byte", ".long"):
            for a in line.args:
                parse_expr(a, mod, line.where, chunk.refs)


def translate(inputs, asm_files, map_file):
    modules = [parse(p, i) for i, p in enumerate(inputs)]
    asm_defined, asm_used = set(), set()
    for path in asm_files:
        d, u = nasm_names(path)
        asm_defined |= d
        asm_used |= u
    # The names this tool's own output defines.
    asm_defined |= {"com_bss_start", "com_bss_end", "com_image_end"}
    # Which chunk defines each name; comdat groups are kept once.
    owner, groups = {}, {}
    for mod in modules:
        for chunk in mod.chunks:
            if chunk.group is not None:
                if chunk.group in groups:
                    chunk.dropped = True
                    continue
                groups[chunk.group] = chunk
            chunk.dropped = False
            chunk.mod = mod
            for name in chunk.defines:
                if name in NASM_WORDS or name.lower().startswith("msp_"):
                    raise Refusal(chunk.where, f"symbol {name} clashes with "
                                               "a name of the 8086 side")
                if name in owner:
                    raise Refusal(chunk.where, f"symbol {name} is defined "
                                               "twice")
                if name in asm_defined:
                    raise Refusal(chunk.where, f"symbol {name} is defined "
                                               "in C++ and in NASM")
                owner[name] = chunk
    aliases = {}
    for mod in modules:
        for chunk in mod.chunks:
            if not chunk.dropped:
                collect_refs(mod, chunk)
        for name, target in mod.aliases.items():
            if target not in owner:
                raise Refusal(mod.path, f"{name} stands for {target}, "
                                        "which is not defined here")
            if name in owner or name in aliases:
                raise Refusal(mod.path, f"symbol {name} is defined twice")
            aliases[name] = target
            owner[name] = owner[target]
    # Keep what the NASM side reaches.
    keep, work = set(), [n for n in sorted(asm_used) if n in owner]
    reached_from = {}
    while work:
        name = work.pop()
        chunk = owner[name]
        if id(chunk) in keep:
            continue
        keep.add(id(chunk))
        for ref in sorted(chunk.refs):
            if ref in owner:
                work.append(ref)
            elif ref not in asm_defined:
                first = chunk.defines[0] if chunk.defines else chunk.where
                if SOFT_FLOAT.match(ref):
                    raise Refusal(chunk.where, f"soft-float call {ref} is "
                                               f"reachable (from {first})")
                raise Refusal(chunk.where, f"symbol {ref} is not defined "
                                           f"(used by {first})")
    # Only the kept chunks are translated.
    helpers, used_memregs, text = set(), set(), {}
    for mod in modules:
        for chunk in mod.chunks:
            if chunk.dropped or id(chunk) not in keep:
                continue
            if chunk.kind == "text":
                guard.check(mod.path, chunk.lines, mod.name, Refusal)
                text[id(chunk)] = Translator(mod, chunk, helpers,
                                             used_memregs).run()
            else:
                text[id(chunk)] = data_lines(mod, chunk)
    out = ["; Generated by msp430to8086 from clang's MSP430 assembly;",
           "; edit the C++ sources instead.",
           "        cpu 8086", "        bits 16", "        org 0x100"]
    if map_file:
        out.append(f"        [map symbols {map_file}]")
    # The hand-written routines name the registers R4..R11 through these.
    for n in range(4, 12):
        out.append(f"%define MSP_R{n} {register_text(n)}")
    out += ["        section .text", "        section .data align=2",
            "        section .bss align=2", "com_bss_start:",
            "        section .text"]
    for path in asm_files:
        out.append(f'%include "{os.path.abspath(path)}"')
    for kind, section in (("text", ".text"), ("data", ".data"),
                          ("bss", ".bss")):
        out.append(f"        section {section}")
        for mod in modules:
            for chunk in mod.chunks:
                if chunk.kind == kind and not chunk.dropped and \
                        id(chunk) in keep:
                    out += text[id(chunk)]
        if kind == "text":
            out += helper_lines(helpers)
        if kind == "bss":
            # All of them: the runtime routines use R8, R9 and R11 too.
            for n in MEMREGS:
                out += [f"{memreg(n)}:", "        resw 1"]
    for name, target in sorted(aliases.items()):
        if id(owner[target]) in keep:
            out.append(f"{name} equ {target}")
    out += ["        section .bss", "        alignb 2", "com_bss_end:",
            "        section .data", "com_image_end:"]
    return "\n".join(out) + "\n"


def check(map_file, com_file):
    """Fails when the image or the memory a run needs does not fit."""
    size = os.path.getsize(com_file)
    if size > 0xff00:
        raise Refusal(com_file, f"{size} bytes pass the .COM limit of 65,280")
    values = {}
    with open(map_file, encoding="latin-1") as f:
        for raw in f:
            m = re.match(r"^\s+([0-9A-F]+)\s+([0-9A-F]+)\s+(\S+)\s*$", raw)
            if m:
                values[m.group(3)] = int(m.group(2), 16)
    if "com_memory_needed" not in values:
        raise Refusal(map_file, "no com_memory_needed in the map")
    needed = values["com_memory_needed"]
    if needed > 0xfffc:
        raise Refusal(com_file, "code, data, stack and text space do not "
                                f"fit in one 64 KiB segment ({needed:#x})")


def main(argv):
    import argparse
    ap = argparse.ArgumentParser(prog="msp430to8086")
    sub = ap.add_subparsers(dest="command", required=True)
    t = sub.add_parser("translate")
    t.add_argument("-o", "--output", required=True)
    t.add_argument("--map")
    t.add_argument("--asm", action="append", default=[])
    t.add_argument("inputs", nargs="+")
    c = sub.add_parser("check")
    c.add_argument("--map", required=True)
    c.add_argument("--com", required=True)
    args = ap.parse_args(argv)
    try:
        if args.command == "translate":
            result = translate(args.inputs, args.asm, args.map and
                               os.path.abspath(args.map))
            with open(args.output, "w", encoding="latin-1") as f:
                f.write(result)
        else:
            check(args.map, args.com)
    except Refusal as e:
        print(f"msp430to8086: {e}", file=sys.stderr)
        return 1
    except OSError as e:
        print(f"msp430to8086: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
