#!/usr/bin/env python3
"""Writes a block of na x nb x nc cells of a CIF's structure as one P1 cell.

usage: clo_block.py <in.cif> <n> <out.cif>

The asymmetric unit is expanded with the file's operations (positions taken
modulo 1, images closer than 1e-3 in fractional terms merged), and the block's
atoms are written with fractional coordinates in [0, 1) of the big cell.
"""
import os
import re
import sys


def parse(path):
    cell, ops, atoms = {}, [], []
    lines = open(path).read().splitlines()
    i = 0
    while i < len(lines):
        line = lines[i].strip()
        m = re.match(r"_cell_(length_[abc]|angle_(alpha|beta|gamma))\s+([-\d.]+)", line)
        if m:
            cell[m.group(1)] = float(m.group(3))
        if line == "loop_":
            names = []
            i += 1
            while i < len(lines) and lines[i].strip().startswith("_"):
                names.append(lines[i].strip().split()[0])
                i += 1
            rows = []
            while i < len(lines) and lines[i].strip() and not lines[i].strip().startswith(("_", "loop_", "#")):
                rows.append(lines[i].strip())
                i += 1
            if any("symmetry_equiv_pos_as_xyz" in n or "space_group_symop_operation_xyz" in n for n in names):
                for r in rows:
                    ops.append(r.strip("'\"").replace(" ", ""))
            elif "_atom_site_fract_x" in names:
                ix, iy, iz = (names.index("_atom_site_fract_" + a) for a in "xyz")
                it = names.index("_atom_site_type_symbol") if "_atom_site_type_symbol" in names else 0
                for r in rows:
                    f = r.split()
                    num = lambda s: float(re.sub(r"\(.*\)", "", s))
                    atoms.append((re.sub(r"[^A-Za-z]", "", f[it]), num(f[ix]), num(f[iy]), num(f[iz])))
            continue
        i += 1
    return cell, ops, atoms


def apply(op, x, y, z):
    out = []
    for expr in op.split(","):
        out.append(eval(expr, {}, {"x": x, "y": y, "z": z}) % 1.0)
    return out


def main():
    src, n, dst = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    cell, ops, atoms = parse(src)
    unit = []
    for el, x, y, z in atoms:
        seen = []
        for op in ops:
            p = apply(op, x, y, z)
            p = [c % 1.0 for c in p]
            if any(all(min(abs(a - b), 1 - abs(a - b)) < 1e-3 for a, b in zip(p, q)) for q in seen):
                continue
            seen.append(p)
            unit.append((el, p))
    with open(dst, "w") as out:
        out.write("data_%s\n" % os.path.splitext(os.path.basename(dst))[0])
        for k in ("length_a", "length_b", "length_c"):
            out.write("_cell_%s %.4f\n" % (k, cell[k] * n))
        for k in ("angle_alpha", "angle_beta", "angle_gamma"):
            out.write("_cell_%s %.4f\n" % (k, cell[k]))
        out.write("_symmetry_space_group_name_H-M 'P 1'\nloop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n")
        out.write("loop_\n_atom_site_label\n_atom_site_type_symbol\n"
                  "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n")
        k = 0
        for i in range(n):
            for j in range(n):
                for l in range(n):
                    for el, p in unit:
                        k += 1
                        out.write("%s%d %s %.6f %.6f %.6f\n" % (el, k, el, (p[0] + i) / n, (p[1] + j) / n, (p[2] + l) / n))
    print("%s: %d atoms in the cell of %d per small cell" % (dst, k, len(unit)))


if __name__ == "__main__":
    main()
