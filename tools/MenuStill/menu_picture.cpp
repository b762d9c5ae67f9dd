// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu_picture.h"

#include <algorithm>

#include "bitmap_font.h"

namespace menustill {

namespace {

// The part every television shows: about 5 % of the picture kept free on each side.
constexpr int kMarginX = 18;
constexpr int kGapX = 10;    // between the columns
constexpr int kGapY = 8;     // between the rows
constexpr int kLabelGap = 4; // between a frame and its label
constexpr int kHeadingGap = 8;

int marginY(int baseHeight)
{
    return baseHeight * 6 / 100;
}

int even(int v)
{
    return v & ~1;
}

} // namespace

Picture::Picture(int w, int h, uint8_t y0, uint8_t cb0, uint8_t cr0)
    : width(w), height(h), y(size_t(w) * size_t(h), y0), cb(size_t(w / 2) * size_t(h / 2), cb0),
      cr(size_t(w / 2) * size_t(h / 2), cr0)
{}

int menuColumns(int titles)
{
    if (titles <= 2)
        return std::max(titles, 1);
    return titles == 4 ? 2 : 3;
}

MenuLayout menuLayout(int titles, int baseHeight, bool withHeading)
{
    MenuLayout l;
    l.columns = menuColumns(titles);
    l.rows = (std::max(titles, 1) + l.columns - 1) / l.columns;
    const int my = marginY(baseHeight);
    const int headingH = withHeading ? kLineAdvance + kHeadingGap : 0;
    const int availW = kBaseWidth - 2 * kMarginX;
    const int availH = baseHeight - 2 * my - headingH;
    const int labelH = kLabelGap + kLabelLines * kLineAdvance;

    // The columns share the width; the frames keep the picture's proportions (the same picture
    // elements as the whole), as wide as a column, smaller when the rows would not fit, each in the
    // middle of its column.
    const int cellW = even((availW - (l.columns - 1) * kGapX) / l.columns);
    int thumbW = cellW;
    int thumbH = thumbW * baseHeight / kBaseWidth;
    const int rowsH = (availH - (l.rows - 1) * kGapY) / l.rows;
    if (thumbH + labelH > rowsH) {
        thumbH = rowsH - labelH;
        thumbW = thumbH * kBaseWidth / baseHeight;
    }
    thumbW = even(thumbW);
    thumbH = even(thumbH);
    const int cellH = thumbH + labelH;
    const int gridH = l.rows * cellH + (l.rows - 1) * kGapY;
    // The heading and the grid together in the middle.
    const int top = my + (availH - gridH) / 2;
    if (withHeading)
        l.heading = {kMarginX, top, kBaseWidth - 2 * kMarginX, kLineAdvance};
    const int y0 = even(top + headingH);
    for (int i = 0; i < titles; ++i) {
        const int row = i / l.columns;
        // A last row with fewer titles is centred.
        const int inRow = std::min(l.columns, titles - row * l.columns);
        const int rowW = inRow * cellW + (inRow - 1) * kGapX;
        const int cellX = even((kBaseWidth - rowW) / 2) + (i % l.columns) * (cellW + kGapX);
        TitleBox b;
        b.thumb = {cellX + even((cellW - thumbW) / 2), y0 + row * (cellH + kGapY), thumbW, thumbH};
        b.label = {cellX - kGapX / 2, b.thumb.y + thumbH + kLabelGap, cellW + kGapX, kLabelLines * kLineAdvance};
        b.chars = b.label.w / kCharAdvance;
        l.titles.push_back(b);
    }
    return l;
}

std::vector<std::vector<char32_t>> labelLines(int number, const std::string &name, int chars)
{
    std::vector<char32_t> text;
    for (char c : std::to_string(number) + ". ")
        text.push_back(char32_t(c));
    const size_t numberEnd = text.size(); // the first line is never broken before the name
    for (char32_t c : decodeUtf8(name))
        text.push_back(c == U'\t' || c == U'\n' || c == U'\r' ? U' ' : c);
    while (!text.empty() && text.back() == U' ')
        text.pop_back();

    std::vector<std::vector<char32_t>> lines;
    if (chars <= 0)
        return lines;
    size_t pos = 0;
    while (pos < text.size() && int(lines.size()) < kLabelLines) {
        while (pos < text.size() && text[pos] == U' ' && !lines.empty())
            ++pos;
        size_t end = std::min(text.size(), pos + size_t(chars));
        if (end < text.size()) {
            // Break at the last blank that leaves something on this line.
            const size_t least = lines.empty() ? numberEnd : pos;
            size_t blank = end;
            while (blank > least && text[blank] != U' ')
                --blank;
            if (blank > least)
                end = blank;
        }
        lines.emplace_back(text.begin() + std::ptrdiff_t(pos), text.begin() + std::ptrdiff_t(end));
        pos = end;
    }
    while (pos < text.size() && text[pos] == U' ')
        ++pos;
    if (pos < text.size() && !lines.empty()) {
        // More than the lines hold: the last line ends in "...".
        std::vector<char32_t> &last = lines.back();
        const size_t keep = chars > 3 ? size_t(chars - 3) : 0;
        std::vector<char32_t> rest(text.begin() + std::ptrdiff_t(pos), text.end());
        last.push_back(U' ');
        last.insert(last.end(), rest.begin(), rest.end());
        last.resize(std::min(last.size(), keep));
        while (!last.empty() && last.back() == U' ')
            last.pop_back();
        last.insert(last.end(), {U'.', U'.', U'.'});
    }
    return lines;
}

void drawText(Picture &p, int x, int y, int scale, const std::vector<char32_t> &text, uint8_t value)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph &g = glyphFor(text[i]);
        const int gx = x + int(i) * kCharAdvance * scale;
        for (int row = 0; row < kGlyphHeight; ++row)
            for (int col = 0; col < kGlyphWidth; ++col) {
                if (!(g[size_t(row)] & (0x10 >> col)))
                    continue;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        const int px = gx + col * scale + dx;
                        const int py = y + row * scale + dy;
                        if (px >= 0 && py >= 0 && px < p.width && py < p.height)
                            p.luma(px, py) = value;
                    }
            }
    }
}

int textWidth(int count, int scale)
{
    return count <= 0 ? 0 : ((count - 1) * kCharAdvance + kGlyphWidth) * scale;
}

Rect scaled(const Rect &r, int scale)
{
    return {r.x * scale, r.y * scale, r.w * scale, r.h * scale};
}

namespace {

void fillLuma(Picture &p, const Rect &r, uint8_t value)
{
    for (int yy = std::max(r.y, 0); yy < std::min(r.y + r.h, p.height); ++yy)
        for (int xx = std::max(r.x, 0); xx < std::min(r.x + r.w, p.width); ++xx)
            p.luma(xx, yy) = value;
}

// A line of text centred in `area` (base units), on its line `line`.
void drawCentred(Picture &p, const Rect &area, int line, const std::vector<char32_t> &text, int scale)
{
    // Placed in base units, so that both sizes put it on the same dots.
    const int x = area.x + (area.w - textWidth(int(text.size()), 1)) / 2;
    drawText(p, x * scale, (area.y + line * kLineAdvance) * scale, scale, text, kTextY);
}

} // namespace

Picture menuBackground(const MenuContent &content, const MenuLayout &layout, int baseHeight, int scale)
{
    Picture p(kBaseWidth * scale, baseHeight * scale, kGroundY, kGroundCb, kGroundCr);
    if (!content.heading.empty()) {
        std::vector<char32_t> heading = decodeUtf8(content.heading);
        const size_t fits = size_t(layout.heading.w / kCharAdvance);
        if (heading.size() > fits) {
            heading.resize(fits > 3 ? fits - 3 : 0);
            heading.insert(heading.end(), {U'.', U'.', U'.'});
        }
        drawCentred(p, layout.heading, 0, heading, scale);
    }
    for (size_t i = 0; i < layout.titles.size(); ++i) {
        const TitleBox &b = layout.titles[i];
        // A frame one base unit wide around the title's picture.
        const Rect t = scaled(b.thumb, scale);
        fillLuma(p, {t.x - scale, t.y - scale, t.w + 2 * scale, t.h + 2 * scale}, kFrameY);
        fillLuma(p, t, kGroundY);
        const std::string name = i < content.names.size() ? content.names[i] : std::string();
        const auto lines = labelLines(int(i) + 1, name, b.chars);
        for (size_t k = 0; k < lines.size(); ++k)
            drawCentred(p, b.label, int(k), lines[k], scale);
    }
    return p;
}

} // namespace menustill
