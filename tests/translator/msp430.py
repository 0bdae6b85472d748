"""msp430.py - a reference model of the MSP430 instructions that clang
emits for TALMO, which judges what the translated 8086 code computes.

Program(text) assembles clang-style MSP430 assembly: labels, the data
directives, and the instruction subset (mov add addc sub subc cmp and bit
bic bis xor push pop call ret br rra rrc sxt swpb, the jumps, and the
emulated clr tst inc incd dec decd inv rla clrc setc, each .b form where
the machine has one) with every addressing mode. Machine(program) runs its
functions on 64 KiB of memory. Code is not in that memory: a code label
stands for an address of its own above the data, which nothing may read.

Each status flag (C Z N V) is a bit or None while it is unknown: at a
function's entry, and V after rrc, which the family guides define in two
ways. Reading an unknown flag is a ModelError, never a guess; so is every
form outside the subset.
"""

import copy
import re

C, Z, N, V = "C", "Z", "N", "V"
SR_BITS = {C: 0x0001, Z: 0x0002, N: 0x0004, V: 0x0100}
CODE_BASE = 0x8000   # code labels: CODE_BASE + 2 * instruction index
CODE_LIMIT = 16000   # instructions: their addresses stay below 0xFFFE
DATA_BASE = 0x0200   # the first data byte
STACK_TOP = 0x7F00   # SP at a call from outside; data ends below it

TWO_OPERAND = {"mov", "add", "addc", "sub", "subc", "cmp", "and", "bit",
               "bic", "bis", "xor"}
ONE_OPERAND = {"rra", "rrc", "push", "sxt", "swpb", "call", "pop", "br",
               "clr", "tst", "inc", "incd", "dec", "decd", "inv", "rla"}
NO_OPERAND = {"ret", "clrc", "setc"}
WORD_ONLY = {"sxt", "swpb", "call", "br", "ret", "clrc", "setc"}
JUMPS = {"jmp": None, "jeq": lambda f: f[Z], "jz": lambda f: f[Z],
         "jne": lambda f: not f[Z], "jnz": lambda f: not f[Z],
         "jhs": lambda f: f[C], "jc": lambda f: f[C],
         "jlo": lambda f: not f[C], "jnc": lambda f: not f[C],
         "jn": lambda f: f[N], "jge": lambda f: f[N] == f[V],
         "jl": lambda f: f[N] != f[V]}
JUMP_FLAGS = {"jeq": (Z,), "jz": (Z,), "jne": (Z,), "jnz": (Z,),
              "jhs": (C,), "jc": (C,), "jlo": (C,), "jnc": (C,),
              "jn": (N,), "jge": (N, V), "jl": (N, V), "jmp": ()}
# The emulated instructions, as the core instructions they stand for.
EMULATED = {"clr": ("mov", "#0"), "tst": ("cmp", "#0"), "inc": ("add", "#1"),
            "incd": ("add", "#2"), "dec": ("sub", "#1"),
            "decd": ("sub", "#2"), "inv": ("xor", "#-1"),
            "rla": ("add", None)}


class ModelError(Exception):
    """A form the model does not know, or a read of an unknown flag."""


class Operand:
    """One operand: kind is reg, idx, ind, inc, abs, imm or sym; reg the
    register number (idx, ind, inc, reg); expr the offset, address or value
    as (symbol or None, number)."""

    def __init__(self, kind, reg=None, expr=None):
        self.kind, self.reg, self.expr = kind, reg, expr


class Instruction:
    def __init__(self, op, byte, operands, line):
        self.op, self.byte, self.operands, self.line = op, byte, operands, line


def parse_number(text):
    text = text.strip()
    m = re.fullmatch(r"(-?)(0x[0-9a-fA-F]+|\d+)", text)
    if not m:
        return None
    value = int(m.group(2), 0)
    return -value if m.group(1) else value


def parse_expr(text, line):
    """symbol, number, symbol+number or symbol-number."""
    text = text.strip()
    number = parse_number(text)
    if number is not None:
        return (None, number)
    m = re.fullmatch(r"([A-Za-z_.$][\w.$]*)\s*(?:([+-])\s*(\w+))?", text)
    if not m:
        raise ModelError(f"line {line}: expression {text!r}")
    offset = 0
    if m.group(2):
        offset = parse_number(m.group(3))
        if offset is None:
            raise ModelError(f"line {line}: expression {text!r}")
        offset = -offset if m.group(2) == "-" else offset
    return (m.group(1), offset)


def register(text):
    aliases = {"pc": 0, "sp": 1, "sr": 2}
    if text in aliases:
        return aliases[text]
    m = re.fullmatch(r"r(\d+)", text)
    if m and int(m.group(1)) < 16:
        return int(m.group(1))
    return None


def parse_operand(text, line):
    text = text.strip()
    if register(text) is not None:
        return Operand("reg", register(text))
    if text.startswith("#"):
        return Operand("imm", expr=parse_expr(text[1:], line))
    if text.startswith("&"):
        return Operand("abs", expr=parse_expr(text[1:], line))
    m = re.fullmatch(r"@(\w+)(\+?)", text)
    if m and register(m.group(1)) is not None:
        return Operand("inc" if m.group(2) else "ind", register(m.group(1)))
    m = re.fullmatch(r"(.*)\((\w+)\)", text)
    if m and register(m.group(2)) is not None:
        return Operand("idx", register(m.group(2)),
                       parse_expr(m.group(1) or "0", line))
    return Operand("sym", expr=parse_expr(text, line))


def split_operands(text):
    return [part.strip() for part in text.split(",")] if text.strip() else []


def strip_comment(text):
    """The line before its ';' comment, which may not start in a string."""
    quoted = False
    for i, ch in enumerate(text):
        if ch == '"' and (i == 0 or text[i - 1] != "\\"):
            quoted = not quoted
        elif ch == ";" and not quoted:
            return text[:i]
    return text


def parse_string(text, line):
    m = re.fullmatch(r'"((?:[^"\\]|\\.)*)"', text.strip())
    if not m:
        raise ModelError(f"line {line}: string {text!r}")
    return m.group(1).encode("latin-1").decode("unicode_escape").encode(
        "latin-1")


class Program:
    """An assembled program: code (a list of Instruction), labels (name ->
    address) and the initial data image (address -> byte)."""

    IGNORED = {".file", ".globl", ".global", ".type", ".size", ".local",
               ".addrsig", ".addrsig_sym", ".ident", ".weak", ".hidden"}

    def __init__(self, text):
        self.code = []
        self.labels = {}
        self.data = {}
        self.fixups = []    # (address, size, expr, line): data words
        self.aliases = []   # (name, expr, line): .set
        self.here = DATA_BASE
        in_text = True
        for number, raw in enumerate(text.splitlines(), 1):
            line = strip_comment(raw).strip()
            m = re.match(r"([A-Za-z_.$][\w.$]*):\s*(.*)", line)
            while m:
                self.define(m.group(1), in_text, number)
                line = m.group(2).strip()
                m = re.match(r"([A-Za-z_.$][\w.$]*):\s*(.*)", line)
            if not line:
                continue
            word, rest = re.match(r"(\S+)\s*(.*)", line).groups()
            if word.startswith("."):
                in_text = self.directive(word, rest.strip(), in_text, number)
            elif not in_text:
                raise ModelError(f"line {number}: code outside .text")
            else:
                self.code.append(self.instruction(word, rest, number))
                if len(self.code) > CODE_LIMIT:
                    raise ModelError(f"line {number}: past {CODE_LIMIT} "
                                     "instructions")
        for name, expr, line in self.aliases:
            if name in self.labels:
                raise ModelError(f"line {line}: {name} defined twice")
            self.labels[name] = self.resolve(expr, line)
        for address, size, expr, line in self.fixups:
            # A number keeps all its bytes (.long 0xffffffff); an address
            # has 16 bits.
            value = expr[1] if expr[0] is None else self.resolve(expr, line)
            for i in range(size):
                self.data[address + i] = (value >> (8 * i)) & 0xFF

    def define(self, name, in_text, line):
        if name in self.labels:
            raise ModelError(f"line {line}: {name} defined twice")
        self.labels[name] = (CODE_BASE + 2 * len(self.code) if in_text
                             else self.here)

    def directive(self, word, rest, in_text, line):
        """Lays out one directive; gives whether code follows."""
        if word in self.IGNORED:
            return in_text
        if word == ".set":
            name, target = split_operands(rest)
            self.aliases.append((name, parse_expr(target, line), line))
            return in_text
        if word == ".comm":
            name, size, align = (split_operands(rest) + ["1"])[:3]
            step = parse_number(align)
            self.here = (self.here + step - 1) // step * step
            self.define(name, False, line)
            self.here += parse_number(size)
            return in_text
        if word == ".text":
            return True
        if word in (".data", ".bss"):
            return False
        if word == ".section":
            name = rest.split(",")[0].strip()
            return name.startswith(".text")
        if word in (".p2align", ".align"):
            if not in_text:
                step = 1 << int(rest.split(",")[0])
                self.here = (self.here + step - 1) // step * step
            return in_text
        if in_text:
            raise ModelError(f"line {line}: {word} in .text")
        sizes = {".byte": 1, ".short": 2, ".word": 2, ".2byte": 2,
                 ".long": 4, ".4byte": 4}
        if word in sizes:
            for item in split_operands(rest):
                self.fixups.append((self.here, sizes[word],
                                    parse_expr(item, line), line))
                self.here += sizes[word]
        elif word in (".zero", ".skip", ".space"):
            parts = split_operands(rest)
            fill = parse_number(parts[1]) if len(parts) > 1 else 0
            for _ in range(parse_number(parts[0])):
                self.data[self.here] = fill & 0xFF
                self.here += 1
        elif word in (".ascii", ".asciz"):
            data = parse_string(rest, line) + (b"\0" if word == ".asciz"
                                               else b"")
            for b in data:
                self.data[self.here] = b
                self.here += 1
        else:
            raise ModelError(f"line {line}: directive {word}")
        if self.here >= STACK_TOP - 0x400:
            raise ModelError(f"line {line}: data past {STACK_TOP - 0x400:#x}")
        return False

    def instruction(self, word, rest, line):
        op, _, size = word.partition(".")
        if size not in ("", "b", "w"):
            raise ModelError(f"line {line}: {word}")
        byte = size == "b"
        texts = split_operands(rest)
        if op in JUMPS:
            count = 1
        elif op in TWO_OPERAND:
            count = 2
        elif op in ONE_OPERAND:
            count = 1
        elif op in NO_OPERAND:
            count = 0
        else:
            raise ModelError(f"line {line}: instruction {word}")
        if len(texts) != count or (byte and (op in WORD_ONLY or op in JUMPS)):
            raise ModelError(f"line {line}: {word} {rest.strip()}")
        if op in JUMPS:
            operands = [parse_expr(texts[0], line)]
        else:
            operands = [parse_operand(t, line) for t in texts]
        return Instruction(op, byte, operands, line)

    def resolve(self, expr, line):
        symbol, offset = expr
        if symbol is None:
            return offset & 0xFFFF
        if symbol not in self.labels:
            raise ModelError(f"line {line}: undefined {symbol}")
        return (self.labels[symbol] + offset) & 0xFFFF


class Machine:
    """The MSP430 running a Program: regs (16 words; R2's flags live in
    flags), mem (64 KiB) and flags. externals maps a name that the program
    calls but does not define to a function(machine) standing in for it."""

    def __init__(self, program, externals=None):
        # A copy: the externals' labels are this machine's own.
        self.program = copy.copy(program)
        self.program.labels = dict(program.labels)
        program = self.program
        self.externals = externals or {}
        self.regs = [0] * 16
        self.mem = bytearray(0x10000)
        for address, value in program.data.items():
            self.mem[address] = value
        self.flags = dict.fromkeys(SR_BITS)
        self.sr_masks = {}   # address of a stored SR -> its known bits
        self.steps = 0
        # The externals' pseudo addresses: past every instruction.
        base = CODE_BASE + 2 * len(program.code) + 0x100
        self.externals_at = {}
        for i, name in enumerate(sorted(self.externals)):
            if name in program.labels:
                raise ModelError(f"{name} is defined by the program")
            program.labels[name] = base + 2 * i
            self.externals_at[base + 2 * i] = name

    # Memory and registers.
    def read(self, address, byte):
        address &= 0xFFFF
        if address >= CODE_BASE:
            raise ModelError(f"read of code address {address:#x}")
        if byte:
            return self.mem[address]
        if address & 1:
            raise ModelError(f"word read at odd address {address:#x}")
        return self.mem[address] | self.mem[address + 1] << 8

    def write(self, address, value, byte):
        address &= 0xFFFF
        if address >= CODE_BASE or (not byte and address & 1):
            raise ModelError(f"write at {address:#x}")
        self.mem[address] = value & 0xFF
        if not byte:
            self.mem[address + 1] = (value >> 8) & 0xFF

    def sr(self):
        """R2 as data: every flag must be known."""
        value = 0
        for flag, bit in SR_BITS.items():
            if self.flags[flag] is None:
                raise ModelError(f"R2 read while {flag} is unknown")
            value |= bit if self.flags[flag] else 0
        return value

    def flag(self, name):
        if self.flags[name] is None:
            raise ModelError(f"{name} read while unknown")
        return self.flags[name]

    def reg_read(self, n, byte):
        if n == 2:
            value = self.sr()
        elif n == 3:
            raise ModelError("R3 is the constant generator")
        else:
            value = self.regs[n]
        return value & 0xFF if byte else value

    def reg_write(self, n, value, byte):
        """A byte written to a register clears its high byte."""
        value &= 0xFF if byte else 0xFFFF
        if n == 2:
            for flag, bit in SR_BITS.items():
                self.flags[flag] = int(bool(value & bit))
        elif n == 3:
            raise ModelError("R3 is the constant generator")
        else:
            self.regs[n] = value & (0xFFFE if n in (0, 1) else 0xFFFF)

    # Operands.
    def address(self, operand, byte):
        """The memory address of an operand, with @Rn+'s increment done."""
        kind = operand.kind
        if kind == "idx":
            return (self.regs[operand.reg] +
                    self.program.resolve(operand.expr, self.line)) & 0xFFFF
        if kind in ("abs", "sym"):
            return self.program.resolve(operand.expr, self.line)
        if kind == "ind":
            return self.regs[operand.reg]
        if kind == "inc":
            address = self.regs[operand.reg]
            step = 1 if byte and operand.reg != 1 else 2
            self.regs[operand.reg] = (address + step) & 0xFFFF
            return address
        raise ModelError(f"line {self.line}: operand has no address")

    def fetch(self, operand, byte):
        if operand.kind == "reg":
            return self.reg_read(operand.reg, byte)
        if operand.kind == "imm":
            value = self.program.resolve(operand.expr, self.line)
            return value & 0xFF if byte else value
        return self.read(self.address(operand, byte), byte)

    def destination(self, operand, byte):
        """(read, write) functions for a destination operand."""
        if operand.kind == "reg":
            return (lambda: self.reg_read(operand.reg, byte),
                    lambda v: self.reg_write(operand.reg, v, byte))
        if operand.kind in ("imm", "inc", "ind"):
            raise ModelError(f"line {self.line}: {operand.kind} destination")
        address = self.address(operand, byte)
        return (lambda: self.read(address, byte),
                lambda v: self.write(address, v, byte))

    # Flags.
    def set_nz(self, value, bits):
        self.flags[Z] = int(value == 0)
        self.flags[N] = (value >> (bits - 1)) & 1

    def add(self, a, b, carry, bits):
        mask = (1 << bits) - 1
        total = a + b + carry
        result = total & mask
        sign = 1 << (bits - 1)
        self.set_nz(result, bits)
        self.flags[C] = (total >> bits) & 1
        self.flags[V] = int(bool((a ^ result) & (b ^ result) & sign))
        return result

    def logic(self, result, bits, v):
        self.set_nz(result, bits)
        self.flags[C] = int(result != 0)
        self.flags[V] = v
        return result

    # Running.
    def call(self, name, limit=1_000_000):
        """Runs the function name until it returns to the caller."""
        self.regs[1] = STACK_TOP
        self.push(0xFFFE)
        self.regs[0] = self.program.resolve((name, 0), 0)
        while self.regs[0] != 0xFFFE:
            self.step()
            self.steps += 1
            if self.steps > limit:
                raise ModelError(f"{name} ran {limit} steps")
        if self.regs[1] != STACK_TOP:
            raise ModelError(f"{name} left SP at {self.regs[1]:#x}")

    def push(self, value, byte=False):
        self.regs[1] = (self.regs[1] - 2) & 0xFFFF
        self.write(self.regs[1], value, byte)

    def pop(self):
        value = self.read(self.regs[1], False)
        self.regs[1] = (self.regs[1] + 2) & 0xFFFF
        return value

    def jump(self, target):
        if target in self.externals_at:
            self.externals[self.externals_at[target]](self)
            self.regs[0] = self.pop()
        elif (target - CODE_BASE) // 2 in range(len(self.program.code)):
            self.regs[0] = target
        else:
            raise ModelError(f"line {self.line}: jump to {target:#x}")

    def step(self):
        index = (self.regs[0] - CODE_BASE) // 2
        if index not in range(len(self.program.code)):
            raise ModelError(f"PC at {self.regs[0]:#x}")
        ins = self.program.code[index]
        self.line = ins.line
        self.regs[0] = (self.regs[0] + 2) & 0xFFFF
        op, byte, ops = ins.op, ins.byte, ins.operands
        bits = 8 if byte else 16
        if op in JUMPS:
            if op == "jmp" or JUMPS[op]({f: self.flag(f)
                                         for f in JUMP_FLAGS[op]}):
                self.jump(self.program.resolve(ops[0], ins.line))
            return
        if op in EMULATED:
            op, src = EMULATED[op]
            ops = [ops[0] if src is None else Operand(
                "imm", expr=(None, parse_number(src[1:]))), ops[0]]
        if op == "clrc" or op == "setc":
            self.flags[C] = int(op == "setc")
        elif op == "ret":
            self.regs[0] = self.pop()
        elif op == "br":
            self.jump(self.fetch(ops[0], False))
        elif op == "call":
            target = self.fetch(ops[0], False)
            self.push(self.regs[0])
            self.jump(target)
        elif op == "push":
            value = self.fetch(ops[0], byte)
            self.push(value, byte)
        elif op == "pop":
            value = self.pop()
            self.destination(ops[0], byte)[1](value)
        elif op in TWO_OPERAND:
            self.two_operand(op, byte, bits, ops)
        else:
            self.one_operand(op, byte, bits, ops[0])

    def two_operand(self, op, byte, bits, ops):
        src_is_sr = ops[0].kind == "reg" and ops[0].reg == 2
        if src_is_sr and op == "mov" and ops[1].kind in ("abs", "sym"):
            # A stored R2 keeps only its known flags.
            address = self.program.resolve(ops[1].expr, self.line)
            mask = sum(bit for f, bit in SR_BITS.items()
                       if self.flags[f] is not None)
            self.sr_masks[address] = mask
            value = sum(bit for f, bit in SR_BITS.items() if self.flags[f])
            self.write(address, value, byte)
            return
        src = self.fetch(ops[0], byte)
        get, put = self.destination(ops[1], byte)
        mask = (1 << bits) - 1
        if op == "mov":
            put(src)
        elif op == "add":
            put(self.add(get(), src, 0, bits))
        elif op == "addc":
            put(self.add(get(), src, self.flag(C), bits))
        elif op == "sub":
            put(self.add(get(), ~src & mask, 1, bits))
        elif op == "subc":
            put(self.add(get(), ~src & mask, self.flag(C), bits))
        elif op == "cmp":
            self.add(get(), ~src & mask, 1, bits)
        elif op == "and":
            put(self.logic(get() & src, bits, 0))
        elif op == "bit":
            self.logic(get() & src, bits, 0)
        elif op == "bic":
            put(get() & ~src & mask)
        elif op == "bis":
            put(get() | src)
        elif op == "xor":
            dst = get()
            sign = 1 << (bits - 1)
            put(self.logic(dst ^ src, bits, int(bool(dst & src & sign))))

    def one_operand(self, op, byte, bits, operand):
        get, put = self.destination(operand, byte)
        value = get()
        sign = 1 << (bits - 1)
        if op == "rra":
            self.flags[C] = value & 1
            result = (value >> 1) | (value & sign)
            self.set_nz(result, bits)
            self.flags[V] = 0
        elif op == "rrc":
            result = (value >> 1) | (self.flag(C) << (bits - 1))
            self.flags[C] = value & 1
            self.set_nz(result, bits)
            self.flags[V] = None
        elif op == "sxt":
            result = (value & 0xFF) | (0xFF00 if value & 0x80 else 0)
            self.logic(result, bits, 0)
        elif op == "swpb":
            result = ((value << 8) | (value >> 8)) & 0xFFFF
        else:
            raise ModelError(f"line {self.line}: {op}")
        put(result)
