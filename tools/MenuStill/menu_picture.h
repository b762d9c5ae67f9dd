// SPDX-License-Identifier: GPL-3.0-or-later
// The menu still's picture: a grid of one frame of each title (2 or 3 to a row), each with its
// number and name under it, an optional heading above, on a dark blue ground, inside the part of
// the picture every television shows.
//
// The layout is worked out on a picture of 352 columns (the Video CD's normal resolution: 352 x 288
// for PAL, 352 x 240 for NTSC) and drawn at a whole multiple of it (704 x 576 or 704 x 480 at
// scale 2), so that the text of the font keeps its shape at either size.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace menustill {

// A picture in 8-bit Y'CbCr 4:2:0 (the planes of FFmpeg's yuv420p, without padding).
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> y, cb, cr; // y: width x height; cb, cr: half of each

    Picture() = default;
    Picture(int w, int h, uint8_t y0, uint8_t cb0, uint8_t cr0);
    uint8_t &luma(int x, int yy) { return y[size_t(yy) * size_t(width) + size_t(x)]; }
    uint8_t luma(int x, int yy) const { return y[size_t(yy) * size_t(width) + size_t(x)]; }
};

// The colours of the menu.
constexpr uint8_t kGroundY = 43, kGroundCb = 147, kGroundCr = 121; // dark blue
constexpr uint8_t kTextY = 235;                                    // text and frames (luma only)
constexpr uint8_t kFrameY = 180;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The places of one title: its frame's picture and the lines of its label, in the units of the
// 352-column picture.
struct TitleBox {
    Rect thumb;
    Rect label;    // the area the label's lines are centred in
    int chars = 0; // characters that fit on one line of the label
};

struct MenuLayout {
    int columns = 0, rows = 0;
    Rect heading; // empty without a heading
    std::vector<TitleBox> titles;
};

// The 352-column base picture is 288 lines high for PAL and 240 for NTSC.
constexpr int kBaseWidth = 352;
constexpr int kLabelLines = 2;

// Columns of the grid: one title alone, 2 for two and four titles, else 3.
int menuColumns(int titles);

// The layout of `titles` frames on a base picture `baseHeight` lines high.
MenuLayout menuLayout(int titles, int baseHeight, bool withHeading);

// The label of title `number` ("1. Name") cut into at most kLabelLines lines of `chars`
// characters: broken at blanks where it can be, a word longer than a line broken anywhere, and
// what does not fit ending in "...". Each line is a list of code points.
std::vector<std::vector<char32_t>> labelLines(int number, const std::string &name, int chars);

// Draws a line of text with its top left corner at (x, y) of `p`, each dot `scale` x `scale`
// picture elements, in luma `value`; the chroma stays as it is.
void drawText(Picture &p, int x, int y, int scale, const std::vector<char32_t> &text, uint8_t value);

// The width in picture elements of a line of `count` characters.
int textWidth(int count, int scale);

// What the menu shows.
struct MenuContent {
    std::string heading;            // "" for none
    std::vector<std::string> names; // one per title, in order
};

// The menu picture of `scale` x the base size, with each title's frame (any size, scaled into
// its place by the caller's `placeFrame`) drawn by `placeFrame(index, rect in picture
// elements, picture)`.
template <class PlaceFrame>
Picture composeMenu(const MenuContent &content, int baseHeight, int scale, PlaceFrame placeFrame);

// The parts of the picture drawn without the frames: ground, frames' borders, heading, labels.
Picture menuBackground(const MenuContent &content, const MenuLayout &layout, int baseHeight, int scale);

// A rectangle of the base picture in picture elements of the scaled one.
Rect scaled(const Rect &r, int scale);

template <class PlaceFrame>
Picture composeMenu(const MenuContent &content, int baseHeight, int scale, PlaceFrame placeFrame)
{
    const MenuLayout layout = menuLayout(int(content.names.size()), baseHeight, !content.heading.empty());
    Picture p = menuBackground(content, layout, baseHeight, scale);
    for (size_t i = 0; i < layout.titles.size(); ++i)
        placeFrame(i, scaled(layout.titles[i].thumb, scale), p);
    return p;
}

} // namespace menustill
