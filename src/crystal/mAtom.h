#pragma once
// The element table and the atom helpers of the crystal model: element
// symbols and atomic numbers, the sixteen element colours, a model's element
// list, the parser of symmetry-operation components, the six setting
// matrices, and the duplicate test of the symmetry expansion.
//
// The table is built once by InitAtom (start-up calls it; the worksheet
// import calls it again from a worker thread, which is safe: the first call
// builds it, later calls find it built).  Everything else only reads it.
#include "crystal/Atom.h"
#include "crystal/Element.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One parsed component of a symmetry operation: the translation D and the
// coefficients of x, y and z.  A new one has all four 0.
struct SymData {
  float D = 0.0f;
  float X = 0.0f;
  float Y = 0.0f;
  float Z = 0.0f;
};

namespace mAtom {

// The 92 element symbols, H to U, each preceded by a comma: field n + 1 is
// the symbol of atomic number n, field 1 is empty.
inline constexpr std::string_view kAtomNames =
    ",H,He,Li,Be,B,C,N,O,F,Ne,Na,Mg,Al,Si,P,S,Cl,Ar,K,Ca,Sc,Ti,V,Cr,Mn,Fe,Co,Ni,Cu,Zn,Ga,Ge,As,Se,"
    "Br,Kr,Rb,Sr,Y,Zr,Nb,Mo,Tc,Ru,Rh,Pd,Ag,Cd,In,Sn,Sb,Te,I,Xe,Cs,Ba,La,Ce,Pr,Nd,Pm,Sm,Eu,Gd,Tb,"
    "Dy,Ho,Er,Tm,Yb,Lu,Hf,Ta,W,Re,Os,Ir,Pt,Au,Hg,Tl,Pb,Bi,Po,At,Rn,Fr,Ra,Ac,Th,Pa,U";

// Builds the element table (kAtomNameList, the symbol dictionary) once.
// Safe to call from any thread and any number of times.
void InitAtom();

// The fields of kAtomNames, indexes 0 to 92 (index n: the symbol of atomic
// number n, index 0 empty); an empty list before the first InitAtom.
const std::vector<std::string>& kAtomNameList();

// The atomic number named by the letters of an atom label ("Fe2+" -> 26,
// "fe1" -> 26, "Ca1a" -> -1), or -1.  Letters are compared ignoring case.
// Throws NilObjectException before the first InitAtom.
int AtomNameToNo(std::string_view label);

// The symbol of atomic number n for 1 <= n <= 92, else the empty text (also
// before the first InitAtom).
std::string AtomNoToName(int n);

// The sixteen element colours, indexes 0 to 15.
const std::array<Color, 16>& myColor();

// The colours are a fixed table; these are kept for their callers (the
// model-view window before each load) and change nothing.
void InitmyColor();
void InitColor();

// The first entry whose Element equals z (the entry itself), or nullptr.
Element* FindElement(std::vector<Element>& elements, int z);
const Element* FindElement(const std::vector<Element>& elements, int z);

// The index of the first entry whose Element equals z; 0 when there is none.
std::size_t FindElementIndex(const std::vector<Element>& elements, int z);

// Appends e unless the list already holds an entry with its Element; true
// when appended.
bool AddElement(std::vector<Element>& elements, const Element& e);

// Rebuilds the element list of the atoms in place: one entry per distinct
// Type, in order of first appearance, size 0.5, entry k coloured
// myColor()[k mod 16].
void MakeElementList(std::vector<Element>& elements, const std::vector<Atom>& atoms);

// The six setting matrices: gQ(i, j, s) is row i, column j (1 to 3) of the
// matrix of setting s (1 to 6).  Throws OutOfBoundsException for indexes
// outside those ranges.
int gQ(int i, int j, int s);

// One component of a symmetry operation ("x+1/2", "1/2-y", "y-x", "x+0.5")
// read as signed terms: x, y, z give the coefficients (-1 or +1), integers,
// decimals and fractions add to the translation.  Blanks and line ends are
// ignored; a zero denominator is passed over; other bytes are skipped.
// Throws UnsupportedFormatException, naming the value, for a number or a
// translation beyond the range of single precision.
SymData SymElement(std::string_view component);

// True when a text names a symmetry operation: three components, separated
// by commas, each made of signed terms in x, y and z, numbers and fractions
// (blanks and line ends aside) with at least one of x, y and z, that
// together map space onto itself (their coefficients, as SymElement reads
// them, have a determinant other than 0).  A fourth or later component is
// ignored, as the model ignores it.  "abc", "?", "x,y" and "x,x,z" name no
// operation.
bool IsSymmetryOperation(std::string_view operation);

// Carries the coefficients of an operation's three rows over to setting s:
// W' = Q W Q^T (D is not touched).
void QSQ(int setting, std::array<SymData, 3>& rows);

// Carries a vector over to setting s: (a, b, c) = Q (a, b, c).
void QV(int setting, float& a, float& b, float& c);

// The duplicate test of the symmetry expansion, one candidate at a time.
// i: index of the source atom (already moved into the cell); w: the last
// index of the array before the source atom's first image.  Appends a copy
// of the candidate (Occupancy and Thermal 0) unless it is one atom
// (symexpansion::SameSite: closer than 1e-3 along every axis, minimum image)
// with the source atom or with one of the images at indexes w + 1 to the
// last.  The expansion itself finds earlier images through a grid of the
// cell, with the same outcome.
void AddAtom(std::vector<Atom>& atoms, std::int64_t i, const Atom& candidate, std::int64_t w);

}  // namespace mAtom
