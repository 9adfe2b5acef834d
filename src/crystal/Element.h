#pragma once
// The display settings of one element in one model, and the colour type they
// use.
#include <cstdint>

// An RGB colour, 8 bits per channel.
struct Color {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;

  // The colour of a 0xRRGGBB value.
  static constexpr Color FromRGB(std::uint32_t rgb) {
    return Color{static_cast<std::uint8_t>((rgb >> 16) & 0xFF), static_cast<std::uint8_t>((rgb >> 8) & 0xFF),
                 static_cast<std::uint8_t>(rgb & 0xFF)};
  }
  // The colour as 0xRRGGBB.
  constexpr std::uint32_t ToRGB() const {
    return (std::uint32_t{Red} << 16) | (std::uint32_t{Green} << 8) | std::uint32_t{Blue};
  }
  friend constexpr bool operator==(const Color&, const Color&) = default;
};

// One element's display settings: atomic number (the key of a model's element
// list; -1 for the entry that collects atoms naming no element), colour, and
// the sphere diameter in length units.  A new element is number 0, black,
// size 0.  Element lists hold Element values; the settings window edits the
// entries in place.
struct Element {
  int Element = 0;
  Color myColor{};
  float Size = 0.0f;

  // True when number, colour and size (as single-precision values) are equal.
  bool Compare(const struct Element& other) const {
    return Element == other.Element && myColor == other.myColor && Size == other.Size;
  }
  // Takes number, colour and size from src; creates nothing.
  void Copy(const struct Element& src) {
    Element = src.Element;
    myColor = src.myColor;
    Size = src.Size;
  }
};
