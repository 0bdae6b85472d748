"""assembly - reading clang's MSP430 assembly: each input file as its
chunks (one section instance each, the unit the linking keeps or drops) of
labels, instructions and data lines, with the names local to the file made
unique to it; the operands of an instruction; and the instructions this
tool knows, with the flags each jump reads.

Every form it does not know is refused with file:line and the reason.
"""

import re


class Refusal(Exception):
    """An input this tool does not understand: where, and why."""

    def __init__(self, where, reason):
        super().__init__(f"{where}: {reason}")


# ---------------------------------------------------------------------------
# Lines and chunks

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
# The instructions

TWO_OPS = {"mov", "add", "addc", "sub", "subc", "cmp", "and", "bit", "bic",
           "bis", "xor"}
# The 8086 condition of a jump on the MSP430 C, by the sense in which the
# 8086 holds C after the setter (see flagflow): C itself, "no borrow" (not
# CF), or not Z.
CARRY_SET = {"add": "c", "sub": "nc", "logic": "nz"}
CARRY_CLEAR = {"add": "nc", "sub": "c", "logic": "z"}
# The jumps: the flags each reads, and its 8086 condition (by the sense of
# C for those on C).
JUMPS = {"jmp": ("", None), "jeq": ("Z", "z"), "jz": ("Z", "z"),
         "jne": ("Z", "nz"), "jnz": ("Z", "nz"), "jhs": ("C", CARRY_SET),
         "jc": ("C", CARRY_SET), "jlo": ("C", CARRY_CLEAR),
         "jnc": ("C", CARRY_CLEAR), "jn": ("N", "s"), "jge": ("NV", "ge"),
         "jl": ("NV", "l")}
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


# ---------------------------------------------------------------------------
# Data operands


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
