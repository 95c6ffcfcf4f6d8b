#!/usr/bin/env python3
"""Writes the program's entry points into libraries it loads on first use (x86-64 assembly).

Each function the program's archives call from one of the named shared libraries gets an entry of
the same name in the program: a jump through a slot that first holds a binder, which loads the
library (LazyLibraryBind in app/lazy_libraries.cpp), looks the function up, stores it in the slot
and goes on to it with the caller's registers as they were. The program then starts without those
libraries and everything they depend on; a run that never draws text nor plays a sound never loads
them.

usage: lazy_libraries.py --nm NM --objdump OBJDUMP --out FILE.S --library PATH... --archive PATH...
(an --archive may be followed by several archives or objects)
"""
import argparse
import os
import subprocess
import sys


def run(argv):
    return subprocess.run(argv, check=True, capture_output=True, text=True).stdout


def soname(objdump, path):
    for line in run([objdump, "-p", path]).splitlines():
        parts = line.split()
        if len(parts) == 2 and parts[0] == "SONAME":
            return parts[1]
    return os.path.basename(path)


def exported_functions(nm, path):
    """The functions a shared library exports (plain, weak and indirect), without their versions."""
    names = set()
    for line in run([nm, "-D", "--defined-only", path]).splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in ("T", "W", "i"):
            names.add(parts[2].split("@")[0])
    return names


def archive_symbols(nm, path):
    """(undefined, defined) symbol names of the archive's members."""
    undefined, defined = set(), set()
    for line in run([nm, "--format=posix", "--no-sort", path]).splitlines():
        parts = line.split()
        if len(parts) < 2 or line.endswith(":"):
            continue
        (undefined if parts[1] == "U" else defined).add(parts[0])
    return undefined, defined


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nm", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--library", action="append", default=[])
    parser.add_argument("--archive", action="extend", nargs="+", default=[])
    args = parser.parse_args()

    undefined, defined = set(), set()
    for archive in args.archive:
        u, d = archive_symbols(args.nm, archive)
        undefined |= u
        defined |= d
    wanted = undefined - defined

    libraries = []  # sonames, in the order given
    entries = []  # (name, library index)
    taken = set()
    for path in args.library:
        real = os.path.realpath(path)
        name = soname(args.objdump, real)
        if name in libraries:
            continue
        functions = sorted((exported_functions(args.nm, real) & wanted) - taken)
        if not functions:
            continue
        libraries.append(name)
        for function in functions:
            entries.append((function, len(libraries) - 1))
            taken.add(function)

    out = []
    out.append("# Written by cmake/lazy_libraries.py: the program's entries into the libraries it loads")
    out.append("# on first use. Do not edit.")
    out.append("\t.section .note.GNU-stack,\"\",@progbits")
    out.append("\t.text")
    for index, (name, _) in enumerate(entries):
        out.append("\t.p2align 3")
        out.append("\t.globl %s" % name)
        out.append("\t.hidden %s" % name)
        out.append("\t.type %s, @function" % name)
        out.append("%s:" % name)
        out.append("\tjmp *qn_lazy_slots+%d(%%rip)" % (8 * index))
        out.append("\t.size %s, .-%s" % (name, name))
        out.append(".Lqn_lazy_bind_%d:" % index)
        out.append("\tmovl $%d, %%r11d" % index)
        out.append("\tjmp qn_lazy_bind_common")
    # The binder keeps every argument register (and %al, the vector-register count of a call with
    # variable arguments) for the function it goes on to.
    out.append("\t.p2align 4")
    out.append("\t.type qn_lazy_bind_common, @function")
    out.append("qn_lazy_bind_common:")
    out.append("\t.cfi_startproc")
    out.append("\tpushq %rbp")
    out.append("\t.cfi_def_cfa_offset 16")
    out.append("\t.cfi_offset %rbp, -16")
    out.append("\tmovq %rsp, %rbp")
    out.append("\t.cfi_def_cfa_register %rbp")
    for reg in ("rdi", "rsi", "rdx", "rcx", "r8", "r9", "rax"):
        out.append("\tpushq %%%s" % reg)
    out.append("\tsubq $136, %rsp")
    for i in range(8):
        out.append("\tmovdqu %%xmm%d, %d(%%rsp)" % (i, 16 * i))
    out.append("\tmovl %r11d, %edi")
    out.append("\tcall LazyLibraryBind")
    out.append("\tmovq %rax, %r11")
    for i in range(8):
        out.append("\tmovdqu %d(%%rsp), %%xmm%d" % (16 * i, i))
    out.append("\taddq $136, %rsp")
    for reg in ("rax", "r9", "r8", "rcx", "rdx", "rsi", "rdi"):
        out.append("\tpopq %%%s" % reg)
    out.append("\tpopq %rbp")
    out.append("\t.cfi_def_cfa %rsp, 8")
    out.append("\tjmp *%r11")
    out.append("\t.cfi_endproc")
    out.append("\t.size qn_lazy_bind_common, .-qn_lazy_bind_common")
    # The slots, each first holding its binder.
    out.append("\t.data")
    out.append("\t.p2align 3")
    out.append("\t.globl qn_lazy_slots")
    out.append("\t.hidden qn_lazy_slots")
    out.append("qn_lazy_slots:")
    for index in range(len(entries)):
        out.append("\t.quad .Lqn_lazy_bind_%d" % index)
    # What the binder needs: the count, each entry's name and library, the libraries' names.
    out.append("\t.section .rodata")
    out.append("\t.globl qn_lazy_count")
    out.append("\t.hidden qn_lazy_count")
    out.append("\t.p2align 2")
    out.append("qn_lazy_count:")
    out.append("\t.long %d" % len(entries))
    out.append("\t.globl qn_lazy_library_count")
    out.append("\t.hidden qn_lazy_library_count")
    out.append("qn_lazy_library_count:")
    out.append("\t.long %d" % len(libraries))
    out.append("\t.globl qn_lazy_entry_library")
    out.append("\t.hidden qn_lazy_entry_library")
    out.append("qn_lazy_entry_library:")
    for _, library in entries:
        out.append("\t.byte %d" % library)
    # Names as one block of terminated strings, each found by its offset (no relocations).
    offsets, text, at = [], [], 0
    for name, _ in entries:
        offsets.append(at)
        text.append(name)
        at += len(name) + 1
    library_offsets = []
    for name in libraries:
        library_offsets.append(at)
        text.append(name)
        at += len(name) + 1
    out.append("\t.p2align 2")
    out.append("\t.globl qn_lazy_name_offsets")
    out.append("\t.hidden qn_lazy_name_offsets")
    out.append("qn_lazy_name_offsets:")
    for offset in offsets:
        out.append("\t.long %d" % offset)
    out.append("\t.globl qn_lazy_library_offsets")
    out.append("\t.hidden qn_lazy_library_offsets")
    out.append("qn_lazy_library_offsets:")
    for offset in library_offsets:
        out.append("\t.long %d" % offset)
    out.append("\t.globl qn_lazy_names")
    out.append("\t.hidden qn_lazy_names")
    out.append("qn_lazy_names:")
    for name in text:
        out.append("\t.asciz \"%s\"" % name)

    with open(args.out, "w") as f:
        f.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
