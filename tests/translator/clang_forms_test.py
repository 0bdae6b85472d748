#!/usr/bin/env python3
"""clang_forms_test.py - every instruction form and every flag reader after
its setter that clang emits for TALMO.COM has a case of its own.

  clang_forms_test.py CXX [FLAG...] -- SOURCE...

compiles the sources as the DOS build does, reads each with the MSP430
model's assembler (which must know every form and directive in them), and
fails, naming them, on the forms and the (setter, reader) pairs that no
group of cases.py covers. Exit status 0, or 1.
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cases  # noqa: E402
from msp430 import CODE_BASE, JUMPS, ModelError, Program  # noqa: E402

# Forms that the cases use around the instructions under test, or that a
# group other than forms covers.
ELSEWHERE = {
    "add imm,sp": "the stack cases' frames", "sub imm,sp": "the same",
    "mov sp,reg": "keep", "mov sr,reg": "flags", "bic sr,reg": "flags",
    "call imm": "control", "ret": "control", "push reg": "push reg",
    "pop reg": "pop reg", "br imm": "control", "clrc": "flags",
}
SETS_FLAGS = {"add", "addc", "sub", "subc", "cmp", "and", "bit", "xor", "tst",
              "inc", "incd", "dec", "decd", "rra", "rrc", "rla", "sxt", "inv",
              "clrc", "setc"}
KEEPS_FLAGS = {"mov", "push", "pop", "bic", "bis", "clr", "swpb", "jmp",
               "jeq", "jne", "jhs", "jlo", "jl", "jge", "jn", "jz", "jnz",
               "jc", "jnc"}


def mode(operand):
    kind, reg = operand.kind, operand.reg
    if kind == "reg":
        return {1: "sp", 2: "sr"}.get(reg, "reg")
    if kind == "idx" and reg == 1:
        return "stk"
    return kind


def form(ins):
    name = ins.op + (".b" if ins.byte else "")
    if ins.op in JUMPS:
        return "jump"
    modes = [mode(o) for o in ins.operands]
    return f"{name} {','.join(modes)}".strip()


def covered_forms():
    found = set()
    for case in cases.forms():
        name = case.name.split(" #")[0]
        found.add(name)
        op, _, modes = name.partition(" ")
        if op == "push":
            found.add(f"push {modes}")
    return found


def covered_pairs(group):
    """(setter, reader) of each case of the group."""
    return {(case.name.split(" ")[0], case.name.split(" | ")[-1])
            for case in group()}


def reader_of(ins):
    """The name flag_cases gives a reader, or None."""
    if ins.op in JUMPS:
        return None if ins.op == "jmp" else ins.op
    first = ins.operands[0] if ins.operands else None
    if first is not None and first.kind == "reg" and first.reg == 2:
        if ins.op == "mov":
            return "mov r2,&" if ins.operands[1].kind == "abs" else \
                "mov r2,r"
        return "bic r2" if ins.op == "bic" else ins.op + " r2"
    if ins.op in ("addc", "subc", "rrc"):
        return ins.op
    return None


def pairs(program):
    """(setter, reader, line, across) for each flag reader and each setter
    that may have left its flags: the last one before it in its block, or,
    where a label comes first, the last one on every way into the label
    (across is then True). The setter is None where there is none."""
    labels = {}
    for name, address in program.labels.items():
        labels.setdefault((address - CODE_BASE) // 2, []).append(name)
    into = {}          # label -> setters on the jumps to it
    for _ in range(3):  # jumps back need the next round
        found, cur, across, after_jump = [], {None}, False, False
        for i, ins in enumerate(program.code):
            if i in labels:
                cur = set() if after_jump else set(cur)
                for name in labels[i]:
                    cur |= into.get(name, set())
                cur = cur or {None}
                across = True
            reader = reader_of(ins)
            if reader:
                found += [(s, reader, ins.line, across) for s in sorted(
                    cur, key=str)]
            if ins.op in JUMPS:
                target = ins.operands[0][0]
                into.setdefault(target, set()).update(cur)
            after_jump = ins.op in ("jmp", "ret", "br")
            if ins.op in SETS_FLAGS:
                cur, across = {ins.op + (".b" if ins.byte else "")}, False
            elif ins.op not in KEEPS_FLAGS or ins.op in ("call", "ret",
                                                         "br"):
                cur, across = {None}, False
    return found


def main(argv):
    if "--" not in argv:
        print(__doc__, file=sys.stderr)
        return 1
    split = argv.index("--")
    compiler, sources = argv[1:split], argv[split + 1:]
    forms, flag_pairs = covered_forms(), covered_pairs(cases.flag_cases)
    join_pairs = covered_pairs(cases.join_cases)
    missing = {}
    with tempfile.TemporaryDirectory() as tmp:
        for source in sources:
            out = os.path.join(tmp, os.path.basename(source) + ".s")
            subprocess.run(compiler + ["-S", source, "-o", out], check=True)
            with open(out) as f:
                text = f.read()
            where = os.path.basename(source)
            try:
                program = Program(text)
            except ModelError as e:
                missing[f"the model refuses {where}: {e}"] = 1
                continue
            for ins in program.code:
                name = form(ins)
                if name != "jump" and name not in forms and \
                        name not in ELSEWHERE:
                    missing.setdefault(f"form {name}", f"{where}:{ins.line}")
            for setter, reader, line, across in pairs(program):
                if setter is None:
                    missing.setdefault(f"{reader} with no setter before it",
                                       f"{where}:{line}")
                elif across and (setter, reader) not in join_pairs:
                    missing.setdefault(f"{setter} then {reader} across a "
                                       "label", f"{where}:{line}")
                elif not across and (setter, reader) not in flag_pairs:
                    missing.setdefault(f"{setter} then {reader}",
                                       f"{where}:{line}")
    for what, where in sorted(missing.items()):
        print(f"FAIL no case: {what} (first at {where})")
    print(f"{len(sources)} sources, {len(missing)} uncovered")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
