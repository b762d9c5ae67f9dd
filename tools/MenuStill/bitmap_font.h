// SPDX-License-Identifier: GPL-3.0-or-later
// The menu still's own small bitmap font, so that the picture depends on no display and no font
// installed: the printable ASCII characters in cells of 5 x 9 dots (capitals and digits in the
// top seven rows, descenders in the last two), and a hollow box for every other character.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace menustill {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 9;
// The advance from one character to the next, and from one line to the next.
constexpr int kCharAdvance = 6;
constexpr int kLineAdvance = 11;

// Nine rows of five dots; bit 4 is the leftmost dot.
using Glyph = std::array<uint8_t, kGlyphHeight>;

// The code points of UTF-8 text; a byte that starts no valid sequence counts as one character
// (U+FFFD), so that broken text still shows one box per byte.
std::vector<char32_t> decodeUtf8(const std::string &text);

// The glyph of a character: its own for U+0020 to U+007E, the box for any other.
const Glyph &glyphFor(char32_t c);

// The box drawn for characters the font does not have.
const Glyph &placeholderGlyph();

} // namespace menustill
