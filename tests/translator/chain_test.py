#!/usr/bin/env python3
"""chain_test.py - the DOS chain against the host, on random programs.

  chain_test.py --seeds FIRST-LAST --levels Oz,Os,O1,O2
                --dos DIR --dosbox-x-prefix DIR --work DIR
                [--host-cxx CXX] [--nasm NASM] -- CXX FLAG...

Each seed gives one random program of chain.py. The host builds them all
(with the undefined-behaviour sanitizer, so that a program that meant
nothing would stop the test) and prints what each gives. The chain builds
each program at each level: CXX FLAG... -O<level> for the MSP430 (the
flags of TALMO.COM), the translator, NASM, as .COM programs of many
programs each, with driver.cc; all run in one DOSBox-X session on the
8086. Each value is compared with the host's.

A mismatch is judged on the MSP430 model (msp430.py), which runs clang's
own code: where the model gives the 8086's value, clang's code is wrong
(a compiler fault, printed as such, and a failure only at the first level,
the one TALMO.COM is built at); where the model gives the host's, the
translation is wrong (a failure). A program that the translator's guard
refuses (see tools/msp430to8086/guard.py) is judged on the model too:
refused rightly where clang's code is wrong, and kept out of the run.

Exit status 0, or 1 on a failure; 77 (skipped) without DOSBox-X.
"""

import argparse
import concurrent.futures
import itertools
import os
import re
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..", "..", "tools", "msp430to8086")
sys.path.insert(0, HERE)
sys.path.insert(0, TOOLS)
import assembly  # noqa: E402
import chain  # noqa: E402
import guard  # noqa: E402
import model_test  # noqa: E402
import msp430to8086 as tool  # noqa: E402
from msp430 import Machine, ModelError, Program  # noqa: E402
from run_cases import missing, run_session  # noqa: E402

TRANSLATOR = os.path.join(TOOLS, "msp430to8086.py")
# Forms clang emits that the translator refuses, as it must refuse what it
# does not know: such a program is left out, and any other refusal fails.
KNOWN_REFUSALS = [
    "incd.b is not a form this tool knows",
    "a byte read of the status register",
]
DRIVER = os.path.join(HERE, "driver.cc")
# Programs in one .COM (fewer where they do not fit), and in one round
# of building and one DOSBox-X session.
BATCH = 24
ROUND = 200
# The NASM that assembles the programs (--nasm).
NASM = ["nasm"]
# The numbers of the .COM programs made by halving a batch.
HALVES = itertools.count()
# The model's stand-ins for the runtime's routines.
EXTERNALS = dict(model_test.EXTERNALS)
EXTERNALS.update({
    "__mspabi_divu": lambda m: model_test.put(
        m, 12, 1, m.regs[12] // m.regs[13]),
    "__mspabi_remu": lambda m: model_test.put(
        m, 12, 1, m.regs[12] % m.regs[13]),
})


def entry(seed):
    return f"chain_{seed}"


def run(command, **kw):
    p = subprocess.run(command, capture_output=True, text=True, **kw)
    if p.returncode:
        raise RuntimeError(f"{' '.join(command[:3])} ...: {p.stderr[-2000:]}")
    return p.stdout


def host_values(cxx, seeds, work):
    """{seed: value} as the host computes them."""
    parts = []
    for k in range(0, len(seeds), 50):
        path = os.path.join(work, f"host{k // 50}.cc")
        with open(path, "w") as f:
            for seed in seeds[k:k + 50]:
                f.write(f"namespace p{seed} {{\n"
                        f"{chain.program(seed, entry(seed))}}}\n")
        parts.append(path)
    main = os.path.join(work, "host_main.cc")
    with open(main, "w") as f:
        f.write("#include <cstdio>\n")
        for seed in seeds:
            f.write(f'extern "C" unsigned {entry(seed)}();\n')
        f.write("int main() {\n")
        for seed in seeds:
            f.write(f'  std::printf("{seed} %u\\n", {entry(seed)}());\n')
        f.write("}\n")
    flags = ["-std=c++17", "-O1", "-w", "-fsanitize=undefined",
             "-fno-sanitize-recover=all"]
    with concurrent.futures.ThreadPoolExecutor(jobs()) as pool:
        objects = list(pool.map(
            lambda p: run([cxx, *flags, "-c", p, "-o", p + ".o"]) and None
            or p + ".o", parts + [main]))
    exe = os.path.join(work, "host")
    run([cxx, "-fsanitize=undefined", *objects, "-o", exe])
    values = {}
    for line in run([exe]).split("\n"):
        if line:
            seed, value = line.split()
            values[int(seed)] = int(value)
    return values


def jobs():
    return max(1, min(4, len(os.sched_getaffinity(0))))


def compile_msp430(cxx_flags, seed, level, work):
    """Compiles one program for the MSP430, at -<level> or, with level "",
    at the flags alone; gives the .s path and the guard's refusal (None
    when it lets the code through)."""
    src = os.path.join(work, f"p{seed}.cc")
    out = os.path.join(work, f"p{seed}-{level or 'flags'}.s")
    run([*cxx_flags, *([f"-{level}"] if level else []), "-w", "-S", src,
         "-o", out])
    try:
        mod = assembly.parse(out, 0)
    except tool.Refusal:
        return out, None    # the translator refuses it, as build_com shows
    try:
        for chunk in mod.chunks:
            if chunk.kind == "text":
                guard.check(out, chunk.lines, mod.name, tool.Refusal)
    except tool.Refusal as e:
        return out, str(e)
    return out, None


def model_value(path, seed):
    """What clang's code for the program gives on the MSP430 model."""
    with open(path) as f:
        m = Machine(Program(f.read()), EXTERNALS)
    m.call(entry(seed), limit=50_000_000)
    return m.regs[12] | m.regs[13] << 16


def batch_source(seeds, out_name, path):
    with open(path, "w") as f:
        f.write('extern "C" {\n')
        for seed in seeds:
            f.write(f"unsigned long {entry(seed)}();\n")
        f.write(f"unsigned char tarea[{4 * len(seeds)}];\n"
                "extern const unsigned tsize = sizeof tarea;\n"
                "unsigned tlength;\n"
                'extern const char tin[] = "";\n'
                f'extern const char tout[] = "{out_name}";\n'
                "static void Put(unsigned i, unsigned long v) {\n"
                "  tarea[4 * i] = (unsigned char)v;\n"
                "  tarea[4 * i + 1] = (unsigned char)(v >> 8);\n"
                "  tarea[4 * i + 2] = (unsigned char)(v >> 16);\n"
                "  tarea[4 * i + 3] = (unsigned char)(v >> 24);\n"
                "}\n"
                "void RunCases() {\n")
        for i, seed in enumerate(seeds):
            f.write(f"  Put({i}, {entry(seed)}());\n")
        f.write("}\n}\n")


# The translator with its guard turned off: for the programs the guard
# refuses, so that their translation is still judged against clang's code.
UNGUARDED = ("import sys; sys.path.insert(0, sys.argv.pop(1)); import guard; "
             "guard.check = lambda *a: None; import msp430to8086; "
             "sys.exit(msp430to8086.main(sys.argv[1:]))")


def build_com(cxx_flags, dos, name, programs, guarded, work):
    """Builds .COM programs of the programs ({seed: .s}); gives them as
    [(com, [seeds])], more than one where they do not fit in one, and the
    programs that the translator refused, {seed: reason}."""
    seeds = sorted(programs)
    batch_cc = os.path.join(work, name + ".cc")
    batch_s = os.path.join(work, name + ".s")
    batch_source(seeds, name + ".OUT", batch_cc)
    run([*cxx_flags, "-w", "-S", batch_cc, "-o", batch_s])
    asm = os.path.join(work, name + ".asm")
    com = os.path.join(work, name + ".COM")
    command = [sys.executable, TRANSLATOR] if guarded else \
        [sys.executable, "-c", UNGUARDED, TOOLS]
    command += ["translate", "-o", asm, "--map",
                os.path.join(work, name + ".map")]
    command += [f"--asm={os.path.join(dos, n)}"
                for n in ("start.asm", "dos.asm", "runtime.asm")]
    command += [os.path.join(work, "driver.s"), batch_s]
    command += [programs[s] for s in seeds]
    p = subprocess.run(command, capture_output=True, text=True)
    if p.returncode:
        m = re.search(r"p(\d+)-\w+\.s:\d+: (.*)", p.stderr)
        if not m:
            raise RuntimeError(p.stderr)
        seed = int(m.group(1))
        rest = {s: programs[s] for s in seeds if s != seed}
        coms, refused = build_com(cxx_flags, dos, name, rest, guarded,
                                  work) if rest else ([], {})
        refused[seed] = m.group(2)
        return coms, refused
    # NASM fails where the code passes 64 KiB; check where the image or
    # the memory a run needs does not fit.
    p = subprocess.run([NASM[0], "-f", "bin", "-Werror", "-o", com, asm],
                       capture_output=True, text=True)
    if p.returncode == 0:
        p = subprocess.run([sys.executable, TRANSLATOR, "check", "--map",
                            os.path.join(work, name + ".map"), "--com", com],
                           capture_output=True, text=True)
        if p.returncode == 0:
            return [(com, seeds)], {}
    if len(seeds) == 1:
        raise RuntimeError(p.stderr)
    half = len(seeds) // 2
    coms, refused = [], {}
    for k, part in enumerate((seeds[:half], seeds[half:])):
        c, r = build_com(cxx_flags, dos, f"H{next(HALVES):07d}",
                         {s: programs[s] for s in part}, guarded, work)
        coms += c
        refused.update(r)
    return coms, refused


def judge(value, seed, level, path, host, first):
    """Prints a mismatch with what the model says of it; gives (failed,
    whether clang's code is wrong)."""
    if value == host:
        return 0, False
    try:
        model = model_value(path, seed)
    except ModelError as e:
        print(f"FAIL p{seed} -{level}: 8086 {value:#x}, host {host:#x}, the "
              f"model ran no value: {e} ({path})")
        return 1, False
    where = f"p{seed} -{level}: 8086 {value:#x}, host {host:#x}"
    if model != value:
        print(f"FAIL {where}, the MSP430 model gives {model:#x}: the "
              f"translation is wrong ({path})")
        return 1, False
    print(f"{'FAIL' if first else 'COMPILER'} {where}, as the MSP430 model "
          f"gives: clang's code is wrong ({path})")
    return int(first), True


def start(ap):
    """The arguments of a test that runs clang's code through the chain,
    with those it adds to ap, and its work folder holding the driver built;
    None without DOSBox-X, which it says."""
    ap.add_argument("--dos", required=True)
    ap.add_argument("--dosbox-x-prefix", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--nasm", default="nasm")
    ap.add_argument("cxx", nargs="+", metavar="-- CXX FLAG")
    args = ap.parse_args()
    NASM[0] = args.nasm
    need = missing(args.dosbox_x_prefix)
    if need:
        print(f"skipped: {need} is missing (scripts/test installs it)")
        return None
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    run([*args.cxx, "-S", DRIVER, "-o", os.path.join(work, "driver.s")])
    return args, work


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--seeds", required=True)
    ap.add_argument("--levels", default="Oz,Os,O1,O2")
    ap.add_argument("--host-cxx", default="c++")
    started = start(ap)
    if started is None:
        return 77
    args, work = started
    first, _, last = args.seeds.partition("-")
    seeds = list(range(int(first), int(last or first) + 1))
    total = Counts()
    for k in range(0, len(seeds), ROUND):
        counts = run_round(args, seeds[k:k + ROUND], work)
        if counts is None:
            return 1
        total.add(counts)
    levels = args.levels.split(",")
    print(f"{len(seeds)} programs at {', '.join('-' + l for l in levels)}: "
          f"{len(seeds) * len(levels)} builds; of those the guard let "
          f"through, {total.agree} agree with the host on the 8086 and "
          f"{total.wrong} are wrong by clang's own code; the guard refused "
          f"{total.guarded} ({total.caught} of them wrong by clang's code), "
          f"each run unguarded against the model; the translator refused "
          f"{total.refused} of either kind; {total.faithful} builds ran on "
          f"the 8086 as clang's code runs on the model; {total.failed} "
          f"failures; {total.coms} .COM programs, DOSBox-X (8086) sessions "
          f"{total.seconds:.1f} s")
    return 1 if total.failed else 0


class Counts:
    NAMES = ("agree", "wrong", "guarded", "caught", "refused", "failed",
             "faithful", "coms", "seconds")

    def __init__(self, **values):
        for name in self.NAMES:
            setattr(self, name, values.get(name, 0))

    def add(self, other):
        for name in self.NAMES:
            setattr(self, name, getattr(self, name) + getattr(other, name))


class Com:
    """A .COM program for run_session: no input file."""

    def __init__(self, com):
        self.com = com
        self.input = None


def run_round(args, seeds, work):
    """Builds and runs one round of programs in one DOSBox-X session;
    prints each failure and gives the Counts, or None when the session
    failed."""
    levels = args.levels.split(",")
    for seed in seeds:
        with open(os.path.join(work, f"p{seed}.cc"), "w") as f:
            f.write(chain.program(seed, entry(seed)))
    cxx = args.cxx
    host = host_values(args.host_cxx, seeds, work)
    # Each program at each level; the guard's refusals apart.
    compiled, guarded = {}, {}
    with concurrent.futures.ThreadPoolExecutor(jobs()) as pool:
        futures = {(s, lv): pool.submit(compile_msp430, cxx, s, lv, work)
                   for lv in levels for s in seeds}
        for key, future in futures.items():
            path, reason = future.result()
            compiled[key] = path
            if reason:
                guarded[key] = reason
    # Their .COM programs: the guard's refusals built without it.
    coms, refused = [], {}
    with concurrent.futures.ThreadPoolExecutor(jobs()) as pool:
        items = []
        for level in levels:
            for kept in (True, False):
                here = [s for s in seeds if ((s, level) in guarded) != kept]
                for k in range(0, len(here), BATCH):
                    part = {s: compiled[s, level] for s in here[k:k + BATCH]}
                    name = f"C{level[1:].upper()}{'G' if kept else 'U'}" \
                        f"{k // BATCH:03d}"
                    items.append((level, pool.submit(
                        build_com, cxx, args.dos, name, part, kept, work)))
        for level, item in items:
            c, r = item.result()
            coms += [(com, level, part) for com, part in c]
            refused.update({(s, level): reason for s, reason in r.items()})
    failed = 0
    for (seed, level), reason in sorted(refused.items()):
        known = any(k in reason for k in KNOWN_REFUSALS)
        print(f"{'REFUSED' if known else 'FAIL'} p{seed} -{level}: the "
              f"translator refused it: {reason}")
        failed += not known
    try:
        files, seconds = run_session(args.dosbox_x_prefix,
                                     os.path.join(work, "session"),
                                     [Com(c) for c, _, _ in coms])
    except RuntimeError as e:
        print(f"FAIL {e}")
        return None

    agree = wrong = caught = faithful = 0
    for com, level, part in coms:
        out = os.path.splitext(os.path.basename(com))[0].upper() + ".OUT"
        got = files.get(out)
        if got is None or len(got) != 4 * len(part):
            print(f"FAIL {os.path.basename(com)} wrote no whole {out}")
            failed += len(part)
            continue
        for i, seed in enumerate(part):
            value = struct.unpack_from("<I", got, 4 * i)[0]
            f, bad = judge(value, seed, level, compiled[seed, level],
                           host[seed], level == levels[0] and
                           (seed, level) not in guarded)
            failed += f
            faithful += value == host[seed] or bad
            if (seed, level) in guarded:
                caught += bad
                print(f"GUARD p{seed} -{level}: refused; clang's code "
                      f"{'is wrong' if bad else 'gives the right value'}: "
                      f"{guarded[seed, level]}")
            else:
                agree += not f and not bad
                wrong += bad
    return Counts(agree=agree, wrong=wrong, guarded=len(guarded),
                  caught=caught, refused=len(refused), failed=failed,
                  faithful=faithful, coms=len(coms), seconds=seconds)


if __name__ == "__main__":
    sys.exit(main())
