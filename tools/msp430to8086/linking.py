"""linking - one NASM program from the chunks of every input file and the
hand-written NASM files: each comdat group kept once, the names that stand
for others (.set), the chunks reachable from the names the NASM side uses,
each lowered, and the file written; and the check of the .COM image that
NASM makes of it.
"""

import itertools
import os
import re

from assembly import (IDENT, JUMPS, Refusal, alignment, number, parse,
                      parse_expr, parse_operand, unescape)
import guard
from lowering import MEMREGS, Lowering, helper_lines, memreg, register_text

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
# Data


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


def translate(inputs, asm_files, map_file, narrow_results=False):
    """The NASM program of the input files and the hand-written ones.
    narrow_results: the program returns no value wider than 32 bits, so
    that its guard takes a return to hand back R12 and R13 alone."""
    modules = [parse(p, i) for i, p in enumerate(inputs)]
    asm_defined, asm_used = set(), set()
    for path in asm_files:
        d, u = nasm_names(path)
        asm_defined |= d
        asm_used |= u
    # The names this tool's own output defines.
    asm_defined |= {"com_bss_start", "com_bss_end", "com_image_end"}
    owner = owners(modules, asm_defined)
    aliases = alias_names(modules, owner)
    keep = reachable(owner, asm_used, asm_defined)
    text, helpers = lower(modules, keep, guard.WORD_RESULTS if narrow_results
                          else guard.ARGUMENTS)
    return write(modules, keep, text, helpers, aliases, owner, asm_files,
                 map_file)


def owners(modules, asm_defined):
    """The chunk that defines each name, each comdat group kept once (the
    others marked dropped)."""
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
    return owner


def alias_names(modules, owner):
    """The names that stand for others (name -> its target), each added to
    owner as its target's; and the symbols each kept chunk uses."""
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
    return aliases


def reachable(owner, asm_used, asm_defined):
    """The ids of the chunks that the NASM side reaches."""
    keep, work = set(), [n for n in sorted(asm_used) if n in owner]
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
    return keep


def kept(modules, keep, kind=None):
    """(file, chunk) of each kept chunk (of a kind), in input order."""
    return [(mod, chunk) for mod in modules for chunk in mod.chunks
            if not chunk.dropped and id(chunk) in keep and
            kind in (None, chunk.kind)]


def lower(modules, keep, results):
    """The NASM lines of each kept chunk, by id, and the shared routines
    that its code calls; results, the registers that the guard takes a
    return to hand back."""
    text, helpers = {}, set()
    labels = {mod.index: itertools.count(1) for mod in modules}
    for mod, chunk in kept(modules, keep):
        if chunk.kind == "text":
            guard.check(mod.path, chunk.lines, mod.name, Refusal, results)
            text[id(chunk)], used = Lowering(mod, chunk,
                                             labels[mod.index]).run()
            helpers |= used
        else:
            text[id(chunk)] = data_lines(mod, chunk)
    return text, helpers


def write(modules, keep, text, helpers, aliases, owner, asm_files,
          map_file):
    """The NASM file: the hand-written files, then the kept chunks, code,
    data and zeroed data, each in the order of the inputs."""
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
        for _, chunk in kept(modules, keep, kind):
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
