"""flagflow - where the MSP430 flags that each instruction reads come from,
and which flags and register bits the code after it reads.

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
refused.

For the lowering, each instruction's Facts: the flags live after it, the
flags its readers take from it, the setters of what it reads, and for a
copy of R2 to a register, the bits of the copy the code after it reads.
"""

import re

from assembly import (IDENT, JUMPS, OPERANDS, NUMBER, TWO_OPS, Refusal,
                      mnemonic, parse_operand)

# Which setter kinds keep which flags the MSP430 way (see above).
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
        reads = JUMPS[op][0]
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


class Facts:
    """What the flow knows of one instruction."""

    def __init__(self, live):
        self.live = live          # flags read after it
        self.needed = set()       # the flags its readers take from it
        self.setters = None       # a reader's: each flag's setter kinds
        self.copy_bits = WORD     # mov r2, Rn's: the bits of Rn read after


def sense(facts, line, flags):
    """How the 8086 holds the flags this reader takes: the sense of C (see
    above), the same on every path to it."""
    setter = facts.setters
    kinds = set().union(*(setter[f] for f in flags))
    if not all(setter[f] for f in flags):
        raise Refusal(line.where, "reads flags in code that no path "
                                  "reaches")
    if "unknown" in kinds:
        raise Refusal(line.where, f"reads flags {flags} that are not set on "
                                  "every path to it")
    if "call" in kinds:
        raise Refusal(line.where, "reads flags that a call has left")
    wrong = kinds & V_WRONG if "V" in flags else set()
    if wrong:
        raise Refusal(line.where, f"reads V after {sorted(wrong)[0]}, which "
                                  "the 8086 sets differently")
    if "C" not in flags:
        return "add"  # Z and N agree for every setter
    senses = {C_SENSE[k] for k in setter["C"]}
    if len(senses) != 1:
        raise Refusal(line.where, "reads C set in different ways on "
                                  "different paths")
    return senses.pop()


class Blocks:
    """A chunk's code cut into blocks at its labels: each block's label and
    instructions, where each jump goes, and which blocks fall into the
    next."""

    def __init__(self, mod, chunk):
        self.mod = mod
        self.blocks, cur = [], None
        for line in chunk.lines:
            if line.kind == "insn" and not (mnemonic(line)[0] in JUMPS or
                                            mnemonic(line)[0] in OPERANDS):
                # Before the flags are followed, which know only these.
                raise Refusal(line.where, f"instruction {line.op} is not one "
                                          "this tool knows")
            if line.kind == "label":
                cur = {"label": line.op, "insns": []}
                self.blocks.append(cur)
            elif line.kind == "insn":
                if cur is None:
                    cur = {"label": None, "insns": []}
                    self.blocks.append(cur)
                cur["insns"].append(line)
        self.index = {b["label"]: i for i, b in enumerate(self.blocks)
                      if b["label"]}
        taken = set()
        for line in chunk.lines:
            if line.kind == "insn" and line.op not in JUMPS:
                for a in line.args:
                    taken.update(re.findall(IDENT, a))
        self.taken = {mod.name(n) for n in taken}

    def target(self, line):
        """The block a jump line goes to, or None."""
        if line.op in JUMPS and line.args:
            return self.index.get(self.mod.name(line.args[0]))
        return None

    @staticmethod
    def falls(block):
        last = block["insns"][-1] if block["insns"] else None
        return last is None or last.op.split(".")[0] not in (
            "jmp", "br", "ret")

    def entered_from_outside(self, i):
        """Whether block i may be reached from outside its own jumps: the
        function's entry, a label whose address is taken, or a label that
        is not clang's block label."""
        label = self.blocks[i]["label"]
        return i == 0 or label in self.taken or \
            not re.match(r"^L\d+_(BB|tmp)", label or "")


def flow(mod, chunk):
    """The Facts of each instruction of a chunk, by id. The flags may pass a
    label: each block gets, on entry, what every jump to it and the fall
    into it bring; a block entered from outside brings "unknown"."""
    code = Blocks(mod, chunk)
    setters = follow_setters(code)
    live_after = follow_liveness(code)
    facts = {}
    for block in code.blocks:
        for line in block["insns"]:
            fact = facts[id(line)] = Facts(live_after[id(line)])
            fact.setters = setters.get(id(line))
            sets, _ = flag_use(line)
            fact.needed = fact.live & set(sets)
    for key, bits in copy_demand(code, facts, mod).items():
        facts[key].copy_bits = bits
    return facts


def follow_setters(code):
    """For each reader: the kinds of setter that each flag it reads may come
    from, on every path to it."""
    blocks = code.blocks
    unknown = {f: frozenset(["unknown"]) for f in "CZNV"}
    entry = [dict(unknown) if code.entered_from_outside(i)
             else {f: frozenset() for f in "CZNV"}
             for i in range(len(blocks))]
    setters = {}
    changed = True
    while changed:
        changed = False
        for i, block in enumerate(blocks):
            state = dict(entry[i])
            for line in block["insns"]:
                sets, reads = flag_use(line)
                if reads:
                    setters[id(line)] = {f: state[f] for f in reads}
                op = line.op.split(".")[0]
                for f in sets:
                    state[f] = frozenset([op])
                t = code.target(line)
                if t is not None:
                    changed |= merge(entry, t, state)
            if code.falls(block) and i + 1 < len(blocks):
                changed |= merge(entry, i + 1, state)
    return setters


def merge(entry, i, state):
    """Adds a path's flags to block i's entry; whether it grew."""
    grown = False
    for f, kinds in state.items():
        if not kinds <= entry[i][f]:
            entry[i][f] = entry[i][f] | kinds
            grown = True
    return grown


def follow_liveness(code):
    """The flags live after each instruction, backwards to a fixed point in
    the same way."""
    blocks = code.blocks
    live_in = [set() for _ in blocks]
    live_after = {}
    changed = True
    while changed:
        changed = False
        for i in reversed(range(len(blocks))):
            block = blocks[i]
            live = set(live_in[i + 1]) if code.falls(block) and \
                i + 1 < len(blocks) else set()
            for line in reversed(block["insns"]):
                t = code.target(line)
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
    return live_after


# ---------------------------------------------------------------------------
# The bits of each register that the code after a point reads

WORD = 0xFFFF
ALL = {n: WORD for n in range(16)}


def demand_before(line, after, needed, known, mod):
    """The bits of each register read from before line, given those read
    after it (jumps aside) and the registers known to hold constants: exact
    for the moves, shifts and bit operations that carry a copy of R2, every
    bit of every other use."""
    op, byte = mnemonic(line)
    if op in ("ret", "br", "call"):
        return dict(ALL)
    args = [parse_operand(a, mod, line.where, set()) for a in line.args]
    d = dict(after)

    def use(opd, bits=WORD):
        if opd.mode == "reg":
            d[opd.reg] = d.get(opd.reg, 0) | bits
        elif opd.mode in ("idx", "ind", "inc"):
            d[opd.reg] = WORD

    flags = WORD if needed else 0
    if op in TWO_OPS:
        src, dst = args
        out = after.get(dst.reg, 0) if dst.mode == "reg" else WORD
        if dst.mode != "reg" or byte:
            use(dst)
            use(src)
        elif op == "mov":
            d[dst.reg] = 0
            use(src, out)
        elif op == "and" and src.mode == "imm" and \
                re.match(rf"^{NUMBER}$", src.expr):
            d[dst.reg] = (out | flags) & int(src.expr, 0) & WORD
        elif op == "bit" and src.mode == "imm" and \
                re.match(rf"^{NUMBER}$", src.expr):
            d[dst.reg] = out | flags & int(src.expr, 0) & WORD
        elif op in ("and", "bic", "bis", "xor"):
            # Bit by bit: a bit of the result is read from the same bit
            # of each, and not at all from the source where a constant
            # destination decides it.
            mask = WORD
            if dst.reg in known and op != "xor":
                mask = known[dst.reg] if op != "bis" else ~known[dst.reg]
            d[dst.reg] = out | flags
            use(src, (out | flags) & mask & WORD)
        else:
            use(dst)
            use(src)
    elif op in ("clr", "pop") and args[0].mode == "reg":
        d[args[0].reg] = 0
    elif op == "rra" and args[0].mode == "reg" and not byte:
        out = after.get(args[0].reg, 0) | flags
        d[args[0].reg] = (out << 1 | (0x8000 if out & 0xC000 else 0)) & WORD
    elif op == "inv" and args[0].mode == "reg" and not byte:
        d[args[0].reg] = after.get(args[0].reg, 0) | flags
    else:
        for a in args:
            use(a)
    return d


def constants(code, mod):
    """For each instruction: the registers known before it to hold a
    constant that a mov #K or clr gave them, the same on every path to it
    (a call keeps R4..R10, as every routine does)."""
    blocks = code.blocks
    entry = [{} if code.entered_from_outside(i) else None
             for i in range(len(blocks))]
    out = {}

    def meet(i, known):
        """Adds a path's constants to block i's entry; whether it shrank."""
        if entry[i] is None:
            entry[i] = dict(known)
            return True
        kept = {r: v for r, v in entry[i].items() if known.get(r) == v}
        if kept == entry[i]:
            return False
        entry[i] = kept
        return True
    changed = True
    while changed:
        changed = False
        for i, block in enumerate(blocks):
            if entry[i] is None:
                continue    # no path to it seen yet
            known = dict(entry[i])
            for line in block["insns"]:
                out[id(line)] = dict(known)
                t = code.target(line)
                if t is not None:
                    changed |= meet(t, known)
                known = constant_after(line, known, mod)
            if code.falls(block) and i + 1 < len(blocks):
                changed |= meet(i + 1, known)
    return out


def constant_after(line, known, mod):
    """The registers known to hold a constant after line."""
    op, byte = mnemonic(line)
    if op in JUMPS:
        return known
    if op == "call":
        return {r: v for r, v in known.items() if r < 11}
    if op in ("br", "ret"):
        return {}
    known = dict(known)
    args = [parse_operand(a, mod, line.where, set()) for a in line.args]
    for a in args:
        if a.mode == "inc":
            known.pop(a.reg, None)
    if not args or op in ("cmp", "bit", "tst", "push") or \
            args[-1].mode != "reg":
        return known
    dst = args[-1]
    known.pop(dst.reg, None)
    if op == "clr":
        known[dst.reg] = 0
    elif op == "mov" and not byte and args[0].mode == "imm" and \
            re.match(rf"^{NUMBER}$", args[0].expr):
        known[dst.reg] = int(args[0].expr, 0) & WORD
    return known


def copy_demand(code, facts, mod):
    """For each mov r2, Rn: the bits of the copy that the code after it
    reads, over every path (a jump out of the chunk reads them all)."""
    blocks = code.blocks
    entry = [{} for _ in blocks]
    known = constants(code, mod)
    copies = {}
    changed = True

    def union(a, b):
        return {n: a.get(n, 0) | b.get(n, 0) for n in set(a) | set(b)}
    while changed:
        changed = False
        for i in reversed(range(len(blocks))):
            block = blocks[i]
            if not code.falls(block):
                d = {}
            else:
                d = dict(entry[i + 1]) if i + 1 < len(blocks) else dict(ALL)
            for line in reversed(block["insns"]):
                op, byte = mnemonic(line)
                if op in JUMPS:
                    t = code.target(line)
                    reached = entry[t] if t is not None else ALL
                    d = dict(reached) if op == "jmp" else union(d, reached)
                    continue
                if op == "mov" and not byte and line.args[:1] in (["r2"],
                                                                  ["sr"]):
                    dst = parse_operand(line.args[1], mod, line.where, set())
                    if dst.mode == "reg":
                        copies[id(line)] = d.get(dst.reg, 0)
                d = demand_before(line, d, facts[id(line)].needed,
                                  known.get(id(line), {}), mod)
            if d != entry[i]:
                entry[i] = d
                changed = True
    return copies
