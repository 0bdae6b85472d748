"""guard - refuses MSP430 code in the shape of a known clang fault.

clang's MSP430 back end (14 and 19, at -Oz through -O2) can drop a zero
extension. It keeps a byte value in a register that holds a whole word:
on one arm of a branch a byte instruction writes the register, which
clears its high byte (add.b #99, r12 after a cmp.b of it; clr.b r10),
and on the other arm the register keeps the word as it is. Where the arms
meet, the register is used as a word, with no mov.b or and #255 to clear
the high byte that only one arm cleared. The MSP430 itself then computes
the wrong value, so no translation can be right.

This check refuses every spot of that shape in a function, and the rare
right code of the same shape with it: a register that, where paths meet,
holds on one path a byte that a byte instruction made of the register
itself (a byte operation that reads and writes it: add.b, sub.b, and.b,
inc.b, rra.b and the like; or a byte constant put in it: clr.b, mov.b #k)
and on another path a word that nothing made a byte, and that an
instruction then reads as a word (a word operand, an address, a push, a
call or a return, which may read R12 to R15) before it is written. A byte
read of it (cmp.b, mov.b r12, r12, sxt) is what right code does there;
mov.b and and #255 give it a clear high byte again. A byte loaded from
elsewhere (mov.b &x, r12; mov.b r13, r12) beside a word is left alone:
right code does that all the time, where a value is a byte on one path
and a word on another.

The registers flow along every path of the function's jumps and falls
(the lines of one code chunk); the function's entry and any label that is
not one of clang's block labels, which code elsewhere may reach, start
with every register an unknown word.
"""

import re

# Two-operand instructions whose destination is read before it is written.
READ_WRITE = {"add", "addc", "sub", "subc", "and", "bic", "bis", "xor",
              "dadd"}
# One-operand ones that read and write their operand at their own width.
ONE_READ_WRITE = {"rra", "rrc", "inc", "incd", "dec", "decd", "inv", "rla",
                  "rlc", "adc", "sbc"}
READS = {"cmp", "bit", "tst", "push", "call", "br"}
# Registers that a call or a return may read as arguments or results, and
# those that a call may change; the runtime's 16-bit routines read two.
ARGUMENTS = (12, 13, 14, 15)
# Those that hold a result of at most 32 bits, as a 64-bit one alone
# passes R13: where a program has no wider result, a return reads these.
WORD_RESULTS = (12, 13)
RUNTIME = {f"#__mspabi_{name}": (12, 13) for name in ("mpyi", "divu", "remu")}
CLOBBERED = (11, 12, 13, 14, 15)
ENDS = {"jmp", "br", "ret", "reti"}
CONDITIONAL = {"jeq", "jz", "jne", "jnz", "jhs", "jc", "jlo", "jnc", "jn",
               "jge", "jl"}

# The states of a register: a word; a byte with a clear high byte; a byte
# that a byte instruction made of the register itself; and, where paths
# meet, such a byte on one path and a word on another.
WORD, BYTE, NARROWED, MIXED = "word", "byte", "narrowed", "mixed"


def register(text):
    """The register number of a register operand, or None."""
    text = text.strip().lower()
    names = {"pc": 0, "sp": 1, "sr": 2, "cg": 3}
    if text in names:
        return names[text]
    if re.match(r"^r(?:[0-9]|1[0-5])$", text):
        return int(text[1:])
    return None


def address_register(text):
    """The register an operand reads as an address (x(Rn), @Rn, @Rn+)."""
    text = text.strip().lower()
    m = re.match(r"^@(\w+)\+?$", text) or re.match(r"^.+\((\w+)\)$", text)
    return register(m.group(1)) if m else None


def small_mask(text):
    """Whether an operand is #k with 0 <= k < 256 (and #k clears the high
    byte)."""
    m = re.match(r"^#(0x[0-9a-fA-F]+|[0-9]+)$", text.strip())
    return bool(m) and int(m.group(1), 0) < 256


def effects(op, byte, args, results=ARGUMENTS):
    """(registers read as words, registers written as words, registers
    given a clear high byte, registers that a byte instruction made a
    byte of themselves) by one instruction; a return reads results."""
    words, wrote, cleared, narrowed = set(), set(), set(), set()
    for a in args:
        n = address_register(a)
        if n is not None:
            words.add(n)
            if a.strip().endswith("+"):
                wrote.add(n)
    regs = [register(a) for a in args]
    read = set() if byte else words
    if op == "sxt":
        # It reads the low byte only.
        wrote.update(n for n in regs if n is not None)
    elif op in READS:
        read.update(n for n in regs if n is not None)
    elif len(args) == 2:
        src, dst = regs
        if src is not None:
            read.add(src)
        if dst is not None:
            if op == "and" and not byte and small_mask(args[0]):
                cleared.add(dst)
            elif op in READ_WRITE:
                (narrowed if byte else words).add(dst)
                if not byte:
                    wrote.add(dst)
            elif byte and args[0].strip().startswith("#"):
                narrowed.add(dst)
            elif op == "mov" and small_mask(args[0]):
                cleared.add(dst)    # a word constant below 256
            else:
                (cleared if byte else wrote).add(dst)
    elif regs and regs[0] is not None:
        n = regs[0]
        if op in ONE_READ_WRITE:
            (narrowed if byte else words).add(n)
            if not byte:
                wrote.add(n)
        elif op == "swpb":
            words.add(n)
            wrote.add(n)
        elif op == "clr" and byte:
            narrowed.add(n)
        elif op in ("pop", "clr"):
            (cleared if byte else wrote).add(n)
    if op == "ret":
        words.update(results)
    elif op in ("call", "br"):
        words.update(RUNTIME.get(args[0] if args else "", ARGUMENTS))
    if op == "call":
        wrote.update(CLOBBERED)
    return words, wrote, cleared, narrowed


def kept_clear(op, byte, args, state):
    """The register whose clear high byte a word instruction keeps: bic and
    and only clear bits."""
    if op in ("bic", "and") and not byte and len(args) == 2:
        n = register(args[1])
        if n is not None and state[n] == BYTE:
            return {n}
    return set()


def meet(a, b):
    """The state of a register where two paths meet."""
    if a == b:
        return a
    states = {a, b}
    if MIXED in states or states == {NARROWED, WORD}:
        return MIXED
    return WORD if WORD in states else NARROWED


_CLANG = {}


def compiled_by_clang(path):
    """Whether clang wrote the file (its .ident says so): hand-written
    assembly, such as the translator's own cases, is not checked."""
    if path not in _CLANG:
        with open(path, encoding="latin-1") as f:
            _CLANG[path] = bool(re.search(r'^\s*\.ident\s+"[^"\n]*clang',
                                          f.read(), re.M))
    return _CLANG[path]


def check(path, lines, name, refusal, results=ARGUMENTS):
    """Raises refusal(where, reason) at the first spot of the shape in
    code that clang wrote. path: the input file; lines: one code chunk's
    Line objects (kind "label" or "insn", op, args, where), labels named
    as the translator names them; name maps a jump's target to its label's
    name; results, the registers that a return may hand back: all of R12
    to R15, or R12 and R13 (WORD_RESULTS) for a program that returns
    nothing wider than 32 bits."""
    if not compiled_by_clang(path):
        return
    blocks, labels = [[]], {}
    for line in lines:
        if line.kind == "label":
            if blocks[-1]:
                blocks.append([])
            labels[line.op] = len(blocks) - 1
        elif line.kind == "insn":
            blocks[-1].append(line)
            if line.op.split(".")[0] in ENDS | CONDITIONAL:
                blocks.append([])
    # The blocks that start at the entry or at a label other than clang's
    # block labels (.LBB..., .Ltmp..., which the translator names L<n>_BB...
    # and L<n>_tmp...).
    starts = {0} | {labels[n] for n in labels
                    if not re.match(r"^L\d+_(?:BB|tmp)", n)}

    def successors(i):
        out = []
        last = blocks[i][-1] if blocks[i] else None
        op = last.op.split(".")[0] if last else None
        if op in CONDITIONAL or op == "jmp":
            target = name(last.args[0].strip())
            if target in labels:
                out.append(labels[target])
        if op not in ENDS and i + 1 < len(blocks):
            out.append(i + 1)
        return out

    # None: no path seen into the block yet.
    unknown = dict.fromkeys(range(16), WORD)
    entry = [dict(unknown) if i in starts else None
             for i in range(len(blocks))]
    work = sorted(starts)
    while work or None in entry:
        if work:
            i = work.pop(0)
        else:
            # A block that no path reaches: taken as entered from anywhere.
            i = entry.index(None)
            entry[i] = dict(unknown)
        state = dict(entry[i])
        for line in blocks[i]:
            op, _, suffix = line.op.lower().partition(".")
            words, wrote, cleared, narrowed = effects(op, suffix == "b",
                                                      line.args, results)
            for n in sorted(words):
                if state[n] == MIXED:
                    raise refusal(line.where, f"r{n} is read as a word where "
                                  "one path made it a byte of itself and "
                                  "another left it a word: clang may have "
                                  "dropped a zero extension here")
            for n in narrowed:
                if state[n] in (WORD, MIXED):
                    state[n] = NARROWED
            for n in wrote - kept_clear(op, suffix == "b", line.args,
                                        state):
                state[n] = WORD
            for n in cleared:
                state[n] = BYTE
        for j in successors(i):
            merged = dict(state) if entry[j] is None else \
                {n: meet(entry[j][n], state[n]) for n in state}
            if merged != entry[j]:
                entry[j] = merged
                if j not in work:
                    work.append(j)
