"""chain.py - random C++ programs for the differential test of the DOS
chain (chain_test.py): integer work over 8-, 16-, 32- and 64-bit types,
shifts, compares, branches, loops and calls, the shapes of the core.

program(seed, name) gives the source of one program: globals (volatile
ones that no compiler can see through), functions that work on them, and
extern "C" u32 <name>() that runs them and gives a checksum of every
value. Each program means the same on the host as on the MSP430, whose
int has 16 bits: all arithmetic is done in an unsigned type wide enough
that it never overflows a signed one, and cut back to its own type; a
divisor is never 0; shift counts stay below the width. Only what the DOS
runtime has is used: no signed division, no variable 32- or 64-bit shift,
no 64-bit division.
"""

import random

PRELUDE = """\
#ifdef __MSP430__
typedef unsigned long u32;
typedef long s32;
#else
typedef unsigned int u32;
typedef int s32;
#endif
typedef unsigned char u8;
typedef signed char s8;
typedef unsigned short u16;
typedef short s16;
typedef unsigned long long u64;
typedef long long s64;
typedef unsigned uw;
typedef int sw;
"""

# Each type: (bits, signed, its unsigned type, the type arithmetic on it is
# done in, the signed type its right shifts are done in).
TYPES = {
    "u8": (8, False, "u8", "uw", "sw"), "s8": (8, True, "u8", "uw", "sw"),
    "u16": (16, False, "u16", "uw", "sw"),
    "s16": (16, True, "u16", "uw", "sw"),
    "u32": (32, False, "u32", "u32", "s32"),
    "s32": (32, True, "u32", "u32", "s32"),
    "u64": (64, False, "u64", "u64", "s64"),
}
# The types drawn, the narrow ones more often, as in the core.
WEIGHTS = {"u8": 4, "s8": 2, "u16": 5, "s16": 3, "u32": 3, "s32": 2,
           "u64": 1}
COMPARES = ["<", "<=", ">", ">=", "==", "!="]
# The elements of each array.
ARRAY = 8


class Program:
    def __init__(self, seed, name):
        self.r = random.Random(seed)
        self.name = name
        self.globals = []    # (type, name, volatile)
        self.functions = []  # (return type, name, [(type, name)])
        self.out = []
        self.loops = 0

    def type(self):
        names = list(WEIGHTS)
        return self.r.choices(names, [WEIGHTS[n] for n in names])[0]

    def constant(self, t):
        bits, signed = TYPES[t][0], TYPES[t][1]
        r = self.r.random()
        if r < 0.3:
            value = self.r.choice([0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF,
                                   0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF,
                                   0x80000000, 0xFFFFFFFF])
        elif r < 0.6:
            value = self.r.randrange(0, 256)
        else:
            value = self.r.getrandbits(bits)
        value &= (1 << bits) - 1
        return f"({t})0x{value:X}ULL"

    def leaf(self, t, scope):
        choices = [v for v in scope if v[0] == t]
        arrays = [v for v in scope if v[0].endswith("[]")]
        if arrays and self.r.random() < 0.15:
            at, a = self.r.choice(arrays)
            return f"({t}){a}[{self.index(scope)}]"
        scope = [v for v in scope if not v[0].endswith("[]")]
        r = self.r.random()
        if choices and r < 0.55:
            return self.r.choice(choices)[1]
        if scope and r < 0.8:
            return f"({t}){self.r.choice(scope)[1]}"
        return self.constant(t)

    def index(self, scope):
        """An index into an array of ARRAY elements."""
        names = [v for t, v in scope if t in ("u8", "u16")]
        if names and self.r.random() < 0.7:
            return f"({self.r.choice(names)} & {ARRAY - 1})"
        return str(self.r.randrange(ARRAY))

    def operand(self, t, scope, depth):
        """An expression of type t, as C++ (its value is a t)."""
        if depth <= 0 or self.r.random() < 0.25:
            return self.leaf(t, scope)
        bits, signed, unsigned, wide, shift = TYPES[t]
        d = depth - 1
        kind = self.r.choices(
            ["arith", "logic", "mul", "div", "shift", "vshift", "unary",
             "compare", "select", "cast", "byte"],
            [5, 4, 2, 2, 4, 2, 2, 3, 2, 3, 3])[0]

        def w(e):
            return f"({wide})({unsigned})({e})"
        if kind == "arith":
            a, b = self.operand(t, scope, d), self.operand(t, scope, d)
            return f"({t})({w(a)} {self.r.choice('+-')} {w(b)})"
        if kind == "logic":
            a, b = self.operand(t, scope, d), self.operand(t, scope, d)
            return f"({t})({w(a)} {self.r.choice('&|^')} {w(b)})"
        if kind == "mul":
            a, b = self.operand(t, scope, d), self.operand(t, scope, d)
            return f"({t})({w(a)} * {w(b)})"
        if kind == "div" and bits <= 32:
            a, b = self.operand(t, scope, d), self.operand(t, scope, d)
            op = self.r.choice("/%")
            if self.r.random() < 0.4:
                b = self.constant(t)
            return f"({t})({w(b)} ? {w(a)} {op} {w(b)} : {w(a)})"
        if kind in ("shift", "vshift", "div"):
            a = self.operand(t, scope, d)
            if kind == "vshift" and bits <= 16:
                k = f"({self.operand('u8', scope, d)} & {bits - 1})"
            else:
                k = str(self.r.randrange(bits))
            if self.r.random() < 0.5:
                return f"({t})({w(a)} << {k})"
            if signed:
                return f"({t})(({shift})({a}) >> {k})"
            return f"({t})({w(a)} >> {k})"
        if kind == "unary":
            a = self.operand(t, scope, d)
            return f"({t})({self.r.choice('~-')}{w(a)})"
        if kind == "compare":
            u = self.type()
            a, b = self.operand(u, scope, d), self.operand(u, scope, d)
            return f"({t})(({u})({a}) {self.r.choice(COMPARES)} ({u})({b}))"
        if kind == "select":
            c = self.condition(scope, d)
            a, b = self.operand(t, scope, d), self.operand(t, scope, d)
            return f"({t})(({c}) ? ({a}) : ({b}))"
        if kind == "byte":
            # A byte or half taken from a wider value, and worked on as one.
            # The part is unsigned inside, as uw widens it the same on both.
            u = self.r.choice(["u16", "u32", "s32", "u64"])
            part = self.r.choice(["u8", "u8", "u16"])
            outer = self.r.choice(["u8", "s8", "u16"])
            a = self.operand(u, scope, d)
            k = self.r.choice([3, 10, 100, 157, 200, 255])
            op = self.r.choice(["%", "+", "^", "&"])
            return f"({t})({outer})((uw)({part})({a}) {op} {k}u)"
        u = self.type()
        return f"({t})({self.operand(u, scope, d)})"

    def condition(self, scope, depth):
        u = self.type()
        a, b = self.operand(u, scope, depth), self.operand(u, scope, depth)
        c = f"({u})({a}) {self.r.choice(COMPARES)} ({u})({b})"
        if self.r.random() < 0.2:
            c = f"({c}) {self.r.choice(['&&', '||'])} " \
                f"({self.operand('u8', scope, depth)} & 1)"
        return c

    def statements(self, rt, scope, locals_, depth, n, indent):
        # Calls only at a function's own level, never in its loops: the
        # run stays short on an 8086.
        pad = "  " * indent
        for _ in range(n):
            kind = self.r.choices(
                ["assign", "global", "if", "loop", "shiftloop", "call",
                 "return"],
                [6, 2, 2 if depth else 0, 2 if depth else 0,
                 1 if depth else 0, 2 if depth == 2 else 0, 1])[0]
            arrays = [v for v in scope if v[0].endswith("[]")]
            if kind == "assign" and arrays and self.r.random() < 0.3:
                at, a = self.r.choice(arrays)
                t = at[:-2]
                self.out.append(f"{pad}{a}[{self.index(scope)}] = "
                                f"{self.operand(t, scope, 2)};")
            elif kind == "loop" and arrays and locals_ and \
                    self.r.random() < 0.4:
                # A walk over an array, by index or by pointer, as the text
                # routines do.
                at, a = self.r.choice(arrays)
                t, v = self.r.choice(locals_)
                bits, signed, unsigned, wide, shift = TYPES[t]
                self.loops += 1
                i = f"i{self.loops}"
                if self.r.random() < 0.5:
                    self.out.append(f"{pad}for (u8 {i} = 0; {i} < {ARRAY}; "
                                    f"++{i}) {v} = ({t})(({wide})({unsigned})"
                                    f"({v}) {self.r.choice('+^')} ({wide})"
                                    f"({unsigned})({t}){a}[{i}]);")
                else:
                    self.out.append(
                        f"{pad}for ({at[:-2]}* p{i} = {a}; p{i} != {a} + "
                        f"{ARRAY}; ++p{i}) if (*p{i} == ({at[:-2]})({v})) "
                        f"*p{i} = ({at[:-2]})({self.operand(at[:-2], scope, 1)})"
                        f"; else {v} = ({t})(({wide})({unsigned})({v}) + 1u);")
            elif kind == "assign" and locals_:
                t, v = self.r.choice(locals_)
                self.out.append(f"{pad}{v} = {self.operand(t, scope, 3)};")
            elif kind == "global" or kind == "assign":
                t, v, _ = self.r.choice(self.globals)
                self.out.append(f"{pad}{v} = {self.operand(t, scope, 3)};")
            elif kind == "if":
                self.out.append(f"{pad}if ({self.condition(scope, 2)}) {{")
                self.statements(rt, scope, locals_, depth - 1,
                                self.r.randint(1, 3), indent + 1)
                if self.r.random() < 0.5:
                    self.out.append(f"{pad}}} else {{")
                    self.statements(rt, scope, locals_, depth - 1,
                                    self.r.randint(1, 3), indent + 1)
                self.out.append(f"{pad}}}")
            elif kind == "loop":
                self.loops += 1
                i = f"i{self.loops}"
                limit = str(self.r.randrange(6)) if self.r.random() < 0.5 \
                    else f"({self.operand('u8', scope, 2)} & 7)"
                self.out.append(f"{pad}for (u8 {i} = 0; {i} < {limit}; "
                                f"++{i}) {{")
                self.statements(rt, scope + [("u8", i)], locals_, depth - 1,
                                self.r.randint(1, 3), indent + 1)
                self.out.append(f"{pad}}}")
            elif kind == "shiftloop" and locals_:
                # A value shifted a bit at a time, as the number routines do.
                t, v = self.r.choice(locals_)
                bits, signed, unsigned, wide, shift = TYPES[t]
                self.loops += 1
                i = f"i{self.loops}"
                limit = f"({self.operand('u8', scope, 1)} & 7)"
                step = f"({t})(({shift})({v}) >> 1)" if signed and \
                    self.r.random() < 0.5 else \
                    f"({t})(({wide})({unsigned})({v}) " \
                    f"{self.r.choice(['>>', '<<'])} 1)"
                self.out.append(f"{pad}for (u8 {i} = {limit}; {i} != 0; "
                                f"--{i}) {v} = {step};")
            elif kind == "call" and self.functions:
                ft, f, params = self.r.choice(self.functions)
                args = ", ".join(self.operand(t, scope, 2)
                                 for t, _ in params)
                targets = [x for x in locals_ if x[0] == ft] or locals_
                if targets:
                    t, v = self.r.choice(targets)
                    self.out.append(f"{pad}{v} = ({t}){f}({args});")
                else:
                    self.out.append(f"{pad}(void){f}({args});")
            elif kind == "return" and rt and depth < 2:
                self.out.append(f"{pad}if ({self.condition(scope, 1)}) "
                                f"return {self.operand(rt, scope, 2)};")

    def function(self, index):
        rt = self.type()
        name = f"f{index}"
        params = [(self.type(), f"a{k}")
                  for k in range(self.r.randint(0, 3))]
        locals_ = [(self.type(), f"v{k}") for k in range(self.r.randint(1, 3))]
        scope = params + locals_ + [(t, g) for t, g, _ in self.globals] + \
            self.arrays
        attribute = "__attribute__((noinline)) " if self.r.random() < 0.7 \
            else ""
        plist = ", ".join(f"{t} {p}" for t, p in params) or "void"
        self.out.append(f"static {attribute}{rt} {name}({plist}) {{")
        for k, (t, v) in enumerate(locals_):
            known = params + locals_[:k] + [(t, g) for t, g, _ in
                                             self.globals]
            self.out.append(f"  {t} {v} = {self.operand(t, known, 2)};")
        if self.r.random() < 0.4:
            # Cleared, then filled in part (an initialiser's constants
            # would be a mergeable section, which the core has none of).
            at = self.array_type()
            self.out.append(f"  {at} w[{ARRAY}] = {{}};")
            for _ in range(self.r.randint(1, 3)):
                self.out.append(f"  w[{self.r.randrange(ARRAY)}] = "
                                f"{self.operand(at, scope, 1)};")
            scope.append((at + "[]", "w"))
        self.statements(rt, scope, locals_, 2, self.r.randint(2, 5), 1)
        self.out.append(f"  return {self.operand(rt, scope, 3)};")
        self.out.append("}")
        self.functions.append((rt, name, params))

    def array_type(self):
        t = self.type()
        while t == "u64":
            t = self.type()
        return t

    def source(self):
        # An array of the program's own, as the core's buffers are.
        at = self.array_type()
        values = ", ".join(self.constant(at) for _ in range(ARRAY))
        self.out.append(f"static {at} buf[{ARRAY}] = {{{values}}};")
        self.arrays = [(at + "[]", "buf")]
        for k in range(self.r.randint(3, 6)):
            # No 64-bit data: the core has none, and the translator no .quad.
            t = self.type()
            while t == "u64":
                t = self.type()
            volatile = k < 2 or self.r.random() < 0.4
            value = self.constant(t)
            self.globals.append((t, f"g{k}", volatile))
            self.out.append(f"static {'volatile ' if volatile else ''}{t} "
                            f"g{k} = {value};")
        for k in range(self.r.randint(1, 4)):
            self.function(k)
        self.out.append(f'extern "C" u32 {self.name}() {{')
        self.out.append("  u32 h = 0;")
        # Written, so that it is data, not a constant.
        self.out.append(f"  buf[(u8)g0 & {ARRAY - 1}] ^= 1;")
        for rt, f, params in self.functions:
            for _ in range(self.r.randint(1, 2)):
                scope = [(t, g) for t, g, _ in self.globals]
                args = ", ".join(self.operand(t, scope, 2)
                                 for t, _ in params)
                self.out.append(f"  h = (h << 5 | h >> 27) ^ "
                                f"(u32)(u64){f}({args});")
        for t, g, _ in self.globals:
            self.out.append(f"  h = (h << 5 | h >> 27) ^ (u32)(u64){g};")
        self.out.append(f"  for (u8 k = 0; k < {ARRAY}; ++k) "
                        "h = (h << 5 | h >> 27) ^ (u32)(u64)buf[k];")
        self.out.append("  return h;")
        self.out.append("}")
        return PRELUDE + "\n".join(self.out) + "\n"


def program(seed, name):
    """The source of random program number seed, its entry named name."""
    return Program(seed, name).source()
