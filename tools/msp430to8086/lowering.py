"""lowering - the 8086 code of one chunk of clang's MSP430 code, instruction
by instruction, for NASM under "CPU 8086", and the shared routines that
code calls.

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
  R2 (SR)         -> the 8086 flags (see flagflow); R0 and R3 are refused.
  AX, BP          -> scratch. BP addresses the stack and the bases the 8086
                     cannot index by (DX, CX, memory words); a .COM program
                     has SS = DS, so [BP+n] reaches our data. BP loaded
                     from a memory word, CX or DX is not loaded again
                     while nothing between can have changed either
                     (keep_bases).
                     AX cleared for a clr of memory serves the clr right
                     after it (op_clr).
Hand-written NASM routines called from C++ take their arguments in BX, CX,
DI, DX and give the result in BX (BX:CX for 32 bits); they may change AX,
BP, BX, CX, DI, DX, msp_r11 and the flags, and keep SP, SI, msp_r4 ..
msp_r9 and the segment registers. They name R4..R11 as MSP_R4..MSP_R11,
which the output defines.

Each instruction is lowered with what the flag flow (flagflow) knows of it:
its readers take the flags the 8086 way for the kind of their setters.
MOV, BIS, BIC and SWPB set no MSP430 flags but some of their 8086 forms
do: where a later reader needs the flags, they get forms that keep them
(or PUSHF/POPF); INC and DEC become ADD and SUB where a reader needs the
carry or the overflow of their MSP430 forms.

R2 as data is the status word that a shared routine builds, keeping the
flags. Where the code after a copy of R2 in a register reads no more of
it than C, Z or N (followed bit by bit through moves, shifts and bit
operations, with constants, to the end of every path), the bit comes from
LAHF instead, and clang's 1 - C (mov #1, Rn; bic r2, Rn) from CF where the
flags die; clang's Z or N as 0 or 1 (mov r2, Rn; rra Rn, once or twice;
and #1, Rn) from LAHF turned to bit 0, with no shift.
"""

import re

import flagflow
from assembly import (IDENT, JUMPS, OPERANDS, FORMAT_II, SOURCE_ONLY,
                      Operand, Refusal, alignment, mnemonic, parse_operand)

# ---------------------------------------------------------------------------
# The register mapping

REG8086 = {12: "bx", 13: "cx", 14: "di", 15: "dx", 10: "si"}
BYTE8086 = {"bx": "bl", "dx": "dl", "cx": "cl", "ax": "al"}
HIGH8086 = {"bx": "bh", "dx": "dh", "cx": "ch", "ax": "ah"}
BASE8086 = ("bx", "si", "di")  # registers the 8086 can index by (BP aside)
MEMREGS = [n for n in range(4, 12) if n not in REG8086]


def memreg(n):
    return f"msp_r{n}"


def register_text(n):
    return REG8086[n] if n in REG8086 else f"word [{memreg(n)}]"


# The instructions whose .b forms this tool refuses.
BYTE_REFUSED = ("swpb", "sxt", "push", "call", "br", "pop", "incd", "decd")

# ---------------------------------------------------------------------------
# The lowering of one code chunk


class Lowering:
    """The 8086 code of one code chunk, and the shared routines it calls."""

    def __init__(self, mod, chunk, labels):
        self.mod = mod
        self.chunk = chunk
        self.labels = labels  # the numbers of the file's own labels
        self.out = []
        self.helpers = set()  # the shared routines it calls
        self.bp = None        # what BP holds: ("sp", d) = R1 + d, or None
        self.sp_extra = 0     # bytes this tool has pushed below R1 itself
        self.zero_at = None   # the end of the last clr of memory from AX

    def emit(self, text):
        self.out.append("        " + text)

    def ax_zero(self):
        """Whether AX holds 0 from a clr of memory, with no 8086 line after
        it (a label is one)."""
        return self.zero_at is not None and all(
            text.startswith("        ;") for text in self.out[self.zero_at:])

    # -- operands --------------------------------------------------------

    def refuse(self, line, reason):
        raise Refusal(line.where, reason)

    def reg_name(self, n, line):
        if n == 1:
            return "sp"
        if n in REG8086:
            return REG8086[n]
        if n in MEMREGS:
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

    def after_inc(self, opd, byte, line, live=True, dst=None):
        """The increment of an @Rn+ source, after its use; it keeps the
        flags the instruction has just set or left where they are live.
        A move to Rn itself overwrites the increment: none is made."""
        if opd.mode != "inc":
            return
        if opd.reg == 1:
            self.refuse(line, "@sp+ other than as pop")
        if dst is not None and dst.mode == "reg" and dst.reg == opd.reg:
            return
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

    def two(self, op86, src, dst, byte, line, facts, writes=True):
        """An 8086 two-operand op86 dst, src for an MSP430 op src, dst."""
        if dst.mode == "imm":
            self.refuse(line, "an immediate destination")
        if src.mode == "inc" and dst.reg == src.reg:
            if dst.mode != "reg":
                self.refuse(line, "@Rn+ with a destination based on Rn")
            if op86 != "mov":
                # The MSP430 takes Rn as the destination after its
                # increment; the 8086 op would take it before.
                self.refuse(line, "@Rn+ with Rn as the destination of an "
                                  "operation other than a move")
        acc = "al" if byte else "ax"
        if src.mode == "reg" and src.reg == 2:
            self.status_source(line, facts)
            skind, stext = "r", acc
        elif src.mode == "ax":
            skind, stext = "r", acc
        else:
            skind, stext = self.place(src, byte, line)
        in_reg = dst.mode == "ax" or (dst.mode == "reg" and
                                      dst.reg not in MEMREGS)
        if byte and dst.mode == "reg" and in_reg and \
                self.reg_name(dst.reg, line) not in BYTE8086:
            self.byte_in_al(op86, skind, stext, dst, line, writes)
        else:
            # The 8086 has no memory-to-memory form: the source goes to AX
            # first, before the destination may need BP for itself.
            if skind == "r16":
                self.emit(f"mov ax, {stext}")
                stext = "al"
            elif skind == "m" and not in_reg:
                self.emit(f"mov {acc}, {stext}")
                stext = acc
            dkind, dtext = self.place(dst, byte, line)
            if op86 != "mov" or dtext != stext:
                self.emit(f"{op86} {dtext}, {stext}")
            if byte and writes and dst.mode == "reg":
                self.clear_high(dst, line)
        self.after_inc(src, byte, line, facts.live, dst)

    def byte_in_al(self, op86, skind, stext, dst, line, writes):
        """A byte op to SI or DI, which have no byte halves: the work is done
        in AL, with the source in BL (BX kept) where it is not a byte
        register already."""
        dtext = self.reg_name(dst.reg, line)
        if op86 == "mov":
            if skind == "r16":
                self.emit(f"mov ax, {stext}")
            elif stext != "al":
                self.emit(f"mov al, {stext}")
        else:
            lent = skind == "r16" or stext == "al"
            if lent:
                self.emit("push bx")
                self.emit(f"mov bx, {'ax' if stext == 'al' else stext}")
                stext = "bl"
            self.emit(f"mov ax, {dtext}")
            self.emit(f"{op86} al, {stext}")
            if lent:
                self.emit("pop bx")
        if writes:
            if not self.high_dead(dst.reg):
                self.emit("mov ah, 0")
            self.emit(f"mov {dtext}, ax")

    def clear_high(self, dst, line):
        """MSP430 byte ops to a register clear its high byte (where the
        code on may read it)."""
        name = self.reg_name(dst.reg, line)
        if self.high_dead(dst.reg) and (name is None or name in HIGH8086):
            return
        if name is None:
            self.emit(f"mov byte [{memreg(dst.reg)}+1], 0")
        elif name in HIGH8086:
            self.emit(f"mov {HIGH8086[name]}, 0")
        else:
            self.refuse(line, "byte result in a register with no byte half")

    def high_dead(self, n):
        """Whether every way on from the instruction being lowered writes
        the whole of register n before anything may read its high byte:
        each way followed down the lines and through the jumps of the
        chunk to the first line that names n; a call, return or branch, or
        a jump out of the chunk, may read it. A byte op reads the low byte
        alone, and one to n writes it whole; a word mov, clr or pop to n
        writes it whole; any other use of n (an address, a word op) may
        read it."""
        lines = self.chunk.lines
        at = {line.op: k for k, line in enumerate(lines)
              if line.kind == "label"}
        work, seen = [self.next_line], set()
        while work:
            j = work.pop()
            while True:
                if j >= len(lines):
                    return False
                line, j = lines[j], j + 1
                if line.kind == "label":
                    if j in seen:
                        break       # a way already followed from here
                    seen.add(j)
                    continue
                if line.kind == "data" and line.op == ".p2align":
                    continue
                if line.kind != "insn":
                    return False
                if line.op in JUMPS:
                    target = at.get(self.mod.name(line.args[0])) \
                        if len(line.args) == 1 else None
                    if target is None:
                        return False
                    work.append(target)
                    if line.op == "jmp":
                        break
                    continue
                op, byte = mnemonic(line)
                if op not in OPERANDS or op in ("call", "br", "ret"):
                    return False
                args = [parse_operand(a, self.mod, line.where, set())
                        for a in line.args]
                uses = [a for a in args if a.mode in ("reg", "idx", "ind",
                                                      "inc") and a.reg == n]
                if not uses:
                    continue
                if any(a.mode != "reg" for a in uses):
                    return False
                dst = args[-1]
                if byte:
                    if op in BYTE_REFUSED:
                        return False
                    if op not in ("cmp", "bit", "tst") and \
                            dst.mode == "reg" and dst.reg == n:
                        break       # written whole
                    continue
                if op in ("mov", "clr", "pop") and len(uses) == 1 and \
                        dst is uses[0]:
                    break           # written whole
                return False
        return True

    def status_source(self, line, facts):
        """R2 read as data: the MSP430 status word, built in AX by a helper
        that keeps the 8086 flags as they are."""
        sense = flagflow.sense(facts, line, "CZNV")
        self.helpers.add(("status", sense))
        self.emit(f"call msp_status_{sense}")

    def status_bits(self, line, dst, facts):
        """mov r2, Rn where the code after it reads no more of the copy than
        C, Z or N that one rotation of LAHF's AH (SF ZF - AF - PF - CF)
        puts in place: Rn's other bits are left as they fall. Whether it
        was so translated."""
        demand = facts.copy_bits
        sense = flagflow.sense(facts, line, "CZNV")
        carry = {"add": (0, False), "sub": (0, True),
                 "logic": (6, True)}[sense]
        # For each status bit: the AH bit it comes from, and whether
        # inverted.
        source = {1: carry, 2: (6, False), 4: (7, False)}
        if demand & ~0x7:
            return False
        ways = {((bit.bit_length() - 1 - source[bit][0]) % 8, source[bit][1])
                for bit in (1, 2, 4) if demand & bit}
        if len(ways) > 1:
            return False
        turns, invert = ways.pop() if ways else (0, False)
        if turns and facts.live & set("CV"):
            return False    # ROL sets CF and OF
        if demand:
            self.flags_to(dst, line, invert, turns)
        self.written(dst)
        return True

    def flags_to(self, dst, line, invert, turns):
        """LAHF's AH, inverted or not and turned left, to the low byte of
        register dst; its other bits are left as they fall."""
        self.emit("lahf")
        if invert:
            self.emit("not ah")
        for _ in range(turns):
            self.emit("rol ah, 1")
        name = self.reg_name(dst.reg, line)
        if name in HIGH8086:
            self.emit(f"mov {BYTE8086[name]}, ah")
        elif name:
            self.emit("mov al, ah")
            self.emit(f"mov {name}, ax")
        else:
            self.emit(f"mov [{memreg(dst.reg)}], ah")

    def status_bit(self, lines, i, facts):
        """mov r2, Rn; rra Rn (once or twice); and #1, Rn from lines[i]: Z
        or N of the status word as 0 or 1, from LAHF's AH turned so that
        the flag lands in bit 0, where the AND keeps it; the AND sets the
        flags after it. Whether it was so translated (the AND still to
        come)."""
        def word_insn(j, op, args):
            return j < len(lines) and lines[j].kind == "insn" and \
                mnemonic(lines[j]) == (op, False) and lines[j].args == args
        line = lines[i]
        if not (line.kind == "insn" and mnemonic(line) == ("mov", False) and
                len(line.args) == 2 and line.args[0] == "r2"):
            return False
        rn = line.args[1]
        dst = parse_operand(rn, self.mod, line.where, set())
        if dst.mode != "reg" or dst.reg in (1, 2):
            return False
        k = 0
        while k < 2 and word_insn(i + 1 + k, "rra", [rn]):
            k += 1
        if not k or not word_insn(i + 1 + k, "and", ["#1", rn]):
            return False
        # Refused where a whole copy of R2 would be.
        flagflow.sense(facts[id(line)], line, "CZNV")
        source = 6 if k == 1 else 7     # ZF or SF of AH
        self.out.append(f"        ; {line.text}")
        self.flags_to(dst, line, False, -source % 8)
        for j in range(i + 1, i + 1 + k):
            self.out.append(f"        ; {lines[j].text}")
        return k

    # -- one instruction --------------------------------------------------

    def insn(self, line, facts, prev):
        """Translates one instruction, with what the flag flow knows of it
        and the line before it."""
        op, byte = mnemonic(line)
        if op in JUMPS:
            if len(line.args) != 1:
                self.refuse(line, f"{line.op} takes 1 operand")
            return self.jump(op, line, facts)
        args = [parse_operand(a, self.mod, line.where, set())
                for a in line.args]
        if len(args) != OPERANDS[op]:
            self.refuse(line, f"{line.op} takes {OPERANDS[op]} operands")
        if byte and op in BYTE_REFUSED:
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
        if op == "bic" and not byte and self.not_carry(args, line, facts,
                                                        prev):
            return None
        return getattr(self, "op_" + op)(args, byte, line, facts)

    def jump(self, op, line, facts):
        name = line.args[0]
        if not re.match(rf"^{IDENT}$", name):
            self.refuse(line, f"jump target {name!r} is not a label")
        label = self.mod.name(name)
        if op == "jmp":
            self.emit(f"jmp {label}")
            return
        flags, cond = JUMPS[op]
        sense = flagflow.sense(facts, line, flags)
        self.emit(f"j{cond if flags != 'C' else cond[sense]} {label}")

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

    def op_mov(self, args, byte, line, facts):
        src, dst = args
        if dst.mode == "reg" and dst.reg == 0:
            self.refuse(line, "a move to the program counter")
        if src.mode == "reg" and src.reg == 2 and dst.mode == "reg" and \
                not byte and self.status_bits(line, dst, facts):
            return
        if byte and dst.mode == "reg":
            self.mov_byte_to_reg(src, dst, line)
        else:
            self.two("mov", src, dst, byte, line, facts)
        self.written(dst)

    def mov_byte_to_reg(self, src, dst, line):
        """mov.b to a register: the byte, its high byte cleared."""
        name = self.reg_name(dst.reg, line)
        if src.mode == "imm":
            target = name or f"word [{memreg(dst.reg)}]"
            self.emit(f"mov {target}, ({src.expr}) & 0xff")
            return
        if src.mode == "reg" and src.reg == 2:
            self.refuse(line, "a byte read of the status register")
        skind, stext = self.source(src, True, line)
        dead = self.high_dead(dst.reg)
        if name in HIGH8086:
            self.emit(f"mov {BYTE8086[name]}, {stext}")
            if not dead:
                self.emit(f"mov {HIGH8086[name]}, 0")
        else:
            if stext != "al":
                self.emit(f"mov al, {stext}")
            if dead and not name:
                self.emit(f"mov [{memreg(dst.reg)}], al")
            else:
                if not dead:
                    self.emit("mov ah, 0")
                self.emit(f"mov {name or '[' + memreg(dst.reg) + ']'}, ax")
        self.after_inc(src, True, line, dst=dst)

    def op_add(self, args, byte, line, facts):
        src, dst = args
        if src.mode == "imm" and dst.mode == "reg" and dst.reg == 1:
            self.emit(f"add sp, {src.expr}")
            if self.bp is not None:
                self.bp = self.adjust_bp(src.expr, -1)
            return
        self.two("add", src, dst, byte, line, facts)
        self.written(dst)

    def adjust_bp(self, expr, sign):
        try:
            n = int(expr)
        except ValueError:
            return None
        return ("sp", self.bp[1] + sign * n)

    def op_sub(self, args, byte, line, facts):
        src, dst = args
        if src.mode == "imm" and dst.mode == "reg" and dst.reg == 1:
            self.emit(f"sub sp, {src.expr}")
            if self.bp is not None:
                self.bp = self.adjust_bp(src.expr, 1)
            return
        self.two("sub", src, dst, byte, line, facts)
        self.written(dst)

    def op_addc(self, args, byte, line, facts):
        self.carry_in(line, facts, "add")
        self.two("adc", args[0], args[1], byte, line, facts)
        self.written(args[1])

    def op_subc(self, args, byte, line, facts):
        self.carry_in(line, facts, "sub")
        self.two("sbb", args[0], args[1], byte, line, facts)
        self.written(args[1])

    def carry_in(self, line, facts, want):
        """Puts the MSP430 carry into CF the way the 8086 op takes it."""
        sense = flagflow.sense(facts, line, "C")
        if sense == "logic":
            self.refuse(line, "carry in after an instruction that sets C "
                              "from Z")
        if sense != want:
            self.emit("cmc")

    def op_cmp(self, args, byte, line, facts):
        self.two("cmp", args[0], args[1], byte, line, facts, writes=False)

    def op_and(self, args, byte, line, facts):
        self.two("and", args[0], args[1], byte, line, facts)
        self.written(args[1])

    def op_xor(self, args, byte, line, facts):
        self.two("xor", args[0], args[1], byte, line, facts)
        self.written(args[1])

    def op_bit(self, args, byte, line, facts):
        src, dst = args
        self.two("test", src, dst, byte, line, facts, writes=False)

    def sp_before(self, src, live):
        """A source of R1 read into AX before PUSHF moves SP, where the
        flags are kept; else src."""
        if live and src.mode == "reg" and src.reg == 1:
            self.emit("mov ax, sp")
            return Operand("ax")
        return src

    def op_bis(self, args, byte, line, facts):
        src = self.sp_before(args[0], facts.live)
        self.keep_flags(facts.live, lambda: self.two("or", src, args[1], byte,
                                                     line, facts))
        self.written(args[1])

    def op_bic(self, args, byte, line, facts):
        src, dst = self.sp_before(args[0], facts.live), args[1]

        def ops():
            if src.mode == "imm":
                mask = f"~({src.expr}) & 0xff" if byte else \
                    f"~({src.expr}) & 0xffff"
                self.two("and", Operand("imm", expr=mask), dst, byte, line,
                         facts)
                return
            if src.mode == "reg" and src.reg == 2:
                self.status_source(line, facts)
            else:
                self.two("mov", src, Operand("ax"), byte, line, facts)
            self.emit("not ax")
            self.two("and", Operand("ax"), dst, byte, line, facts)
        self.keep_flags(facts.live, ops)
        self.written(dst)

    def not_carry(self, args, line, facts, prev):
        """bic r2, Rn just after mov #1, Rn, as clang takes the MSP430 C
        inverted: Rn = 1 - C from CF alone where no later reader needs the
        flags. Whether it was so translated."""
        src, dst = args
        if facts.live or not (src.mode == "reg" and src.reg == 2 and
                        dst.mode == "reg" and dst.reg != 1) or \
                prev is None or prev.kind != "insn" or \
                mnemonic(prev) != ("mov", False) or \
                prev.args != ["#1", line.args[1]]:
            return False
        sense = flagflow.sense(facts, line, "CZNV")
        if sense == "logic":
            return False
        name = self.reg_name(dst.reg, line) or "ax"
        self.emit(f"sbb {name}, {name}")    # -CF
        self.emit(f"{'neg' if sense == 'sub' else 'inc'} {name}")
        if name == "ax":
            self.emit(f"mov [{memreg(dst.reg)}], ax")
        return True

    def op_inv(self, args, byte, line, facts):
        # xor, not NOT: NOT sets no 8086 flags, and inv sets them as xor.
        self.two("xor", Operand("imm", expr="-1"), args[0], byte, line, facts)
        self.written(args[0])

    def op_rra(self, args, byte, line, facts):
        self.shift("sar", args[0], byte, line)

    def op_rrc(self, args, byte, line, facts):
        self.carry_in(line, facts, "add")
        result = self.shift("rcr", args[0], byte, line)
        if facts.needed & set("ZN"):
            self.result_flags(result, byte)

    def result_flags(self, result, byte):
        """Z and N of a result whose 8086 op set only CF (RCR), with CF
        kept: TEST clears CF, so it is set again where it was."""
        if result.startswith(("byte", "word")):
            acc = "al" if byte else "ax"
            self.emit(f"mov {acc}, {result}")
            result = acc
        # Numbered in the file, whose every function shares the names.
        n = next(self.labels)
        carry = f"..@m{self.mod.index}_{n}c"
        done = f"..@m{self.mod.index}_{n}d"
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
            if not self.high_dead(dst.reg):
                self.emit("mov ah, 0")
            self.emit(f"mov {text}, ax")
            return "al"
        self.emit(f"{op86} {text}, 1")
        if byte and dst.mode == "reg":
            self.clear_high(dst, line)
        self.written(dst)
        return text

    def op_swpb(self, args, byte, line, facts):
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

    def op_sxt(self, args, byte, line, facts):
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
        if facts.needed:
            self.emit("test ax, ax")
        self.written(dst)

    def op_push(self, args, byte, line, facts):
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

    def op_pop(self, args, byte, line, facts):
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

    def transfer(self, mnemonic, target, line, what):
        """A call or jump to target: a name, or a word that holds it."""
        if target.mode == "imm":
            self.emit(f"{mnemonic} {target.expr}")
            return
        if target.mode == "inc":
            self.refuse(line, f"a {what} through @Rn+")
        kind, text = self.source(target, False, line)
        self.emit(f"{mnemonic} {text}")

    def op_call(self, args, byte, line, facts):
        self.transfer("call", args[0], line, "call")
        self.bp = None

    def op_br(self, args, byte, line, facts):
        self.transfer("jmp", args[0], line, "branch")

    def op_ret(self, args, byte, line, facts):
        self.emit("ret")

    def op_nop(self, args, byte, line, facts):
        self.emit("nop")

    def op_clrc(self, args, byte, line, facts):
        self.emit("clc")

    def op_setc(self, args, byte, line, facts):
        self.emit("stc")

    def op_clr(self, args, byte, line, facts):
        dst = args[0]
        name = self.reg_name(dst.reg, line) if dst.mode == "reg" else None
        if not name and (self.ax_zero() or not facts.live):
            # A memory word or byte, or a memory register (whole, as a byte
            # op to a register clears its high byte): from AX cleared,
            # shorter than an immediate 0, and kept clear for the next
            # such clr.
            if not self.ax_zero():
                self.emit("xor ax, ax")
            byte = byte and dst.mode != "reg"
            kind, text = self.place(dst, byte, line)
            self.emit(f"mov {text}, {'al' if byte else 'ax'}")
            self.zero_at = len(self.out)
            return
        if byte and dst.mode != "reg":
            kind, text = self.place(dst, True, line)
            self.emit(f"mov {text}, 0")
            return
        if dst.mode == "reg" and name and not facts.live:
            self.emit(f"xor {name}, {name}")
        else:
            self.op_mov([Operand("imm", expr="0"), dst], False, line, facts)
        self.written(dst)

    def op_tst(self, args, byte, line, facts):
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

    def op_inc(self, args, byte, line, facts):
        self.step(args[0], byte, line, facts, "inc", "add", 1)

    def op_incd(self, args, byte, line, facts):
        self.step(args[0], byte, line, facts, "inc", "add", 2)

    def op_dec(self, args, byte, line, facts):
        self.step(args[0], byte, line, facts, "dec", "sub", 1)

    def op_decd(self, args, byte, line, facts):
        self.step(args[0], byte, line, facts, "dec", "sub", 2)

    def step(self, dst, byte, line, facts, short, long, n):
        """inc/dec by n: the 8086's INC and DEC keep CF, so where a reader
        needs the MSP430 C, ADD or SUB instead."""
        kind, text = self.place(dst, byte, line)
        if kind == "i":
            self.refuse(line, "an immediate destination")
        # Two INCs or DECs may overflow on the first and not the second.
        needed = facts.needed
        if "C" in needed or kind == "r16" or (n == 2 and (kind == "m" or
                                                        needed)):
            self.two(long, Operand("imm", expr=str(n)), dst, byte, line,
                     facts)
        else:
            for _ in range(n):
                self.emit(f"{short} {text}")
            if byte and dst.mode == "reg":
                self.clear_high(dst, line)
        self.written(dst)

    # -- the chunk --------------------------------------------------------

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
        """The chunk's 8086 lines and the shared routines they call."""
        facts = flagflow.flow(self.mod, self.chunk)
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
                self.next_line = i
                k = self.status_bit(lines, i - 1, facts)
                if k:
                    i += k
                    continue
                self.out.append(f"        ; {line.text}")
                self.insn(line, facts[id(line)],
                          lines[i - 2] if i >= 2 else None)
            elif line.op == ".p2align":
                alignment(line)   # code needs none on the 8086
            else:
                self.refuse(line, f"data directive {line.op} in code")
        return keep_bases(drop_reloads(stack_constants(self.out))), \
            self.helpers


# A stack word given a constant or a register, a load of AX from a stack
# word, and a store of AX to one: [BP+n] with n a number.
STACK_WORD = r"word \[bp(?:\+(\d+))?\]"
STACK_STORE = re.compile(rf"^        mov {STACK_WORD}, ([^\[\]]+)$")
STACK_COPY = re.compile(rf"^        mov ax, {STACK_WORD}$")
STACK_PUT = re.compile(rf"^        mov {STACK_WORD}, ax$")
MEMORY_FIRST = re.compile(r"^(?:(byte|word) )?\[(.*)\]$")


def stack_constants(out):
    """The translated lines with a copy of a stack word that holds a
    constant or the value of a register, through AX, made a store of the
    constant or the register where AX is not read after it (the next line
    is another instruction's or a label): known from a store of it with no
    line between that changes BP or may write the word (a store to the
    stack that overlaps it, a store through any other base or to a named
    word, a push, call, return or interrupt), or the register, or that
    another way reaches."""
    out, known, kept = list(out), {}, []

    def forget_register(name):
        for n in [n for n, value in known.items() if value == name]:
            del known[n]

    def forget(byte, at):
        """A store of a byte or word at [BP+at], or anywhere (at None)."""
        for n in list(known):
            if at is None or n - (0 if byte else 1) <= at <= n + 1:
                del known[n]

    for i, text in enumerate(out):
        if text.startswith("        ;"):
            kept.append(text)
            continue
        after = out[i + 2] if i + 2 < len(out) else ""
        copy = STACK_COPY.match(text)
        if copy and known.get(int(copy.group(1) or 0)) == "ax":
            continue    # AX holds the word already
        put = i + 1 < len(out) and STACK_PUT.match(out[i + 1])
        if copy and put and int(copy.group(1) or 0) in known and (
                not after.startswith("        ") or
                after.startswith("        ;")):
            out[i + 1] = (f"        mov word [bp{'+' if put.group(1) else ''}"
                          f"{put.group(1) or ''}], "
                          f"{known[int(copy.group(1) or 0)]}")
            continue
        store = STACK_STORE.match(text)
        if store and (store.group(2) not in NAMES8086 or
                      store.group(2) in HELD):
            at = int(store.group(1) or 0)
            forget(False, at)
            known[at] = store.group(2)
            kept.append(text)
            continue
        kept.append(text)
        if not text.startswith("        ") or text.endswith(":"):
            known.clear()
            continue
        op, _, operands = text.strip().partition(" ")
        if op in ("cbw", "lahf"):
            forget_register("ax")
            continue
        if op in WRITE_NONE - {"push", "pushf"} or \
                (op.startswith("j") and op != "jmp"):
            continue
        if op not in WRITE_FIRST:
            known.clear()
            continue
        first = operands.split(",")[0].strip()
        memory = MEMORY_FIRST.match(first)
        whole = {half: reg for reg in HELD for half in (reg, *HALVES.get(
            reg, ()))}.get(first)
        if whole:
            forget_register(whole)
        if first == "bp":
            known.clear()
        elif memory:
            m = re.match(r"^bp(?:\+(\d+))?$", memory.group(2))
            forget(memory.group(1) == "byte", int(m.group(1) or 0) if m
                   else None)
    return kept


NAMES8086 = {"ax", "bx", "cx", "dx", "si", "di", "sp", "bp", "al", "ah",
             "bl", "bh", "cl", "ch", "dl", "dh"}
# The registers whose value a stack word is known to hold: those of the
# MSP430 registers, and AX, not BP and SP.
HELD = ("ax", "bx", "cx", "dx", "si", "di")


# A move back of what the move just before it moved: AX and the other
# operand are equal already. Only registers, the memory registers and
# stack words: a word of our data may be one that an interrupt handler
# changes.
MOVED = r"ax|bx|si|di|dx|cx|word \[bp[^\]]*\]|(?:word )?\[msp_r\d+\]"
RELOAD = re.compile(rf"^        mov ({MOVED}), ({MOVED})$")


def drop_reloads(out):
    """The translated lines without such moves back."""
    kept, last = [], None
    for text in out:
        if text.startswith("        ;"):
            kept.append(text)
            continue
        m = RELOAD.match(text)
        moved = m and tuple(g.replace("word ", "") for g in m.groups())
        if m and last and moved == (last[1], last[0]) and "ax" in moved:
            continue
        last = moved or None
        kept.append(text)
    return kept


# A load of BP from a memory register or from CX or DX, to index by it.
BASE_LOAD = re.compile(r"^        mov bp, (\[msp_r\d+\]|cx|dx)$")

# The 8086 ops of the translation that write their first operand alone,
# and those that write no register or memory word at all.
WRITE_FIRST = {"mov", "add", "adc", "sub", "sbb", "and", "or", "xor", "not",
               "neg", "inc", "dec", "sar", "rcr", "rol", "lea", "pop"}
WRITE_NONE = {"push", "cmp", "test", "pushf", "popf", "clc", "stc", "cmc",
              "nop"}
HALVES = {"ax": ("ax", "al", "ah"), "bx": ("bx", "bl", "bh"),
          "cx": ("cx", "cl", "ch"), "dx": ("dx", "dl", "dh")}


def keeps_base(text, held):
    """Whether an 8086 line leaves BP and what BP was loaded from (held:
    "[msp_rN]", "cx" or "dx") as they were: no label, call, return or
    interrupt, and no write to BP or to held. A memory register is written
    by a line naming it as the first operand only: it lies in this tool's
    own data, which no pointer of the C++ code reaches."""
    if not text.startswith("        ") or text.endswith(":"):
        return False
    op, _, operands = text.strip().partition(" ")
    if op in WRITE_NONE or (op.startswith("j") and op != "jmp"):
        return True
    if op == "cbw" or op == "lahf":
        return True     # AX alone
    if op not in WRITE_FIRST:
        return False
    first = re.sub(r"^(?:byte|word) ", "", operands.split(",")[0].strip())
    if first == "bp":
        return False
    if held in HALVES:
        return first not in HALVES[held]
    return not re.search(rf"\b{held[1:-1]}\b", first)


def keep_bases(out):
    """The translated lines without a load of BP from the memory register,
    CX or DX that it holds already: loaded before, with no line between
    that changes BP or its source, or that another way reaches."""
    kept, held = [], None
    for text in out:
        if text.startswith("        ;"):
            kept.append(text)
            continue
        m = BASE_LOAD.match(text)
        if m and m.group(1) == held:
            continue
        held = m.group(1) if m else (
            held if held and keeps_base(text, held) else None)
        kept.append(text)
    return kept


# The 8086 flags each sense finds the MSP430 status word in: for each, the
# jump taken when it is set, and the status bits it gives set and clear
# (C bit 0, Z bit 1, N bit 2, V bit 8). After "logic" setters C is not Z.
STATUS_FLAGS = {
    "add": [("jc", 1, 0), ("jz", 2, 0), ("js", 4, 0), ("jo", 0x100, 0)],
    "sub": [("jc", 0, 1), ("jz", 2, 0), ("js", 4, 0), ("jo", 0x100, 0)],
    "logic": [("jz", 2, 1), ("js", 4, 0), ("jo", 0x100, 0)]}


def status_helper(sense):
    """A routine giving the MSP430 status word in AX for flags of this
    sense: a tree of the jumps that read them, each leaf a move of its
    word, so that it keeps the flags and every register but AX."""
    def tree(flags, word, path):
        if not flags:
            return [f"        mov ax, {word:#x}", "        ret"]
        (jump, when_set, when_clear), rest = flags[0], flags[1:]
        return ([f"        {jump} .{path}1"] +
                tree(rest, word | when_clear, path + "0") +
                [f".{path}1:"] + tree(rest, word | when_set, path + "1"))
    return [f"msp_status_{sense}:"] + tree(STATUS_FLAGS[sense], 0, "s")


def saved(n):
    """The lines pushing Rn in a save: a memory register through AX, as
    MOV AX, [m] and PUSH AX take the bytes of PUSH [m] in fewer clocks."""
    if n in REG8086:
        return [f"        push {REG8086[n]}"]
    return [f"        mov ax, [{memreg(n)}]", "        push ax"]


def restored(n):
    """The lines popping Rn in a restore: a memory register through AX,
    as POP AX and MOV [m], AX take the bytes of POP [m] in fewer clocks.
    AX holds nothing at a return."""
    if n in REG8086:
        return [f"        pop {REG8086[n]}"]
    return ["        pop ax", f"        mov [{memreg(n)}], ax"]


def helper_lines(helpers):
    """The shared routines the kept code calls: the status words, and the
    saving and restoring of R10..RK (the restores as one chain). A save
    takes its return address in BP, keeping AX for the words it pushes."""
    out = []
    for kind, arg in sorted(helpers, key=str):
        if kind == "status":
            out += status_helper(arg)
        elif kind == "save":
            out += [f"msp_save_{arg}:", "        pop bp"]
            for n in range(10, arg - 1, -1):
                out += saved(n)
            out += ["        jmp bp"]
    restores = [arg for kind, arg in helpers if kind == "restore"]
    if restores:
        for n in range(min(restores), 10):
            out += [f"msp_restore_{n}:"] + restored(n)
        out += restored(10) + ["        ret"]
    return out
