// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/menu_disc_xml.h"

#include <algorithm>
#include <cmath>

#include "base/case_blind.h"
#include "base/text.h"
#include "base/whole_file.h"
#include "image/vcd_imager_xml.h"
#include "image/vcd_xml_pieces.h"
#include "platform/platform.h"

namespace tw {

using namespace vcdxml;

namespace {

// A disc holds at most 500 entry points, the start of each track among them; the ids number a
// title's entries with two digits.
constexpr long long kDiscEntries = 500;
// With the title start as entry 01 and entry points numbered from 02, 98 entries reach id 99, the
// last two-digit id.
constexpr long long kTitleEntries = 98;

// Titles are counted from 1 in ids, four digits wide: index 0 gives "0001".
std::string titleNumber(size_t t)
{
    return padded(static_cast<long long>(t) + 1, 4);
}

// The list that plays title t from chapter k, where k 0 is the title's start: selectionId(1, 3) is
// "Selection-0002-003".
std::string selectionId(size_t t, size_t k)
{
    return "Selection-" + titleNumber(t) + "-" + padded(static_cast<long long>(k), 3);
}

} // namespace

// Walks the chapters in order and keeps one only when it lies at least kMenuEntryGapMs after the
// last kept point (0, the title start, at first) and at least that far before the length rounded
// to whole milliseconds. Example, a 10-second title with chapters 500, 1500, 2200, 9500: 500 is
// too near 0, 1500 is kept, 2200 is only 700 after 1500, 9500 is only 500 before 10000, so only
// 1500 remains.
std::vector<long long> menuEntryPoints(const std::vector<long long> &chapterMs, double titleSeconds)
{
    std::vector<long long> kept;
    const long long lengthMs = std::llround(titleSeconds * 1000.0);
    long long last = 0;
    for (long long t : chapterMs) {
        if (t - last < kMenuEntryGapMs || lengthMs - t < kMenuEntryGapMs)
            continue;
        kept.push_back(t);
        // Only a kept point moves the reference, so a skipped chapter never pushes out the one
        // after it.
        last = t;
    }
    return kept;
}

// Checks every value before writing a single line, so an error leaves text empty. Then it writes
// the head, the still as the one segment item, one sequence item per title with its entry points,
// and the playback control: the menu first, then one list per chapter of all titles in title
// order.
MenuDiscText menuDiscXmlText(const MenuDiscInput &in)
{
    MenuDiscText out;
    if (in.format == VideoFormat::Other) {
        out.error = kNoFrameRateMessage;
        return out;
    }
    // An empty optional type compares unequal to every EncoderType, so it fails both tests and
    // gives the error.
    const bool vcd = in.type == EncoderType::VCD || in.type == EncoderType::XVCD;
    if (!vcd && in.type != EncoderType::SVCD && in.type != EncoderType::XSVCD) {
        out.error = "The encoding type \"" + trimBlanks(in.encodingText) +
                    "\" is not a Video CD type; no disc description was written.";
        return out;
    }
    const size_t count = in.titles.size();
    if (count == 0 || count > size_t(kMenuDiscMaxTitles)) {
        out.error = "A disc with a menu holds 1 to " + std::to_string(kMenuDiscMaxTitles) + " titles, not " +
                    std::to_string(count) + "; no disc description was written.";
        return out;
    }
    // The 500 disc entries are shared by the titles, and each title's track start takes one of its
    // share. For 9 titles: min(98, 500 / 9 - 1) = min(98, 54) = 54. For 1 title: min(98, 499) =
    // 98.
    const long long maxEntries = std::min(kTitleEntries, kDiscEntries / static_cast<long long>(count) - 1);

    // Each title's entry points, in milliseconds.
    std::vector<std::vector<long long>> entries;
    for (size_t t = 0; t < count; ++t) {
        const MenuDiscTitle &title = in.titles[t];
        if (!std::isfinite(title.seconds) || title.seconds <= 0) {
            out.error =
                "Title " + std::to_string(t + 1) + " has no length in seconds; no disc description was written.";
            return out;
        }
        std::vector<long long> chapters;
        // On a bad line chapterTimes has already set out.error, so returning out is enough. An
        // empty cell times text gives no chapters, so the title has only its start.
        if (!chapterTimes(title.cellTimes, in.format == VideoFormat::NTSC, chapters, out.error))
            return out;
        std::vector<long long> points = menuEntryPoints(chapters, title.seconds);
        // Cutting the list keeps the earliest points, because the list is in chapter order.
        if (static_cast<long long>(points.size()) > maxEntries)
            points.resize(size_t(maxEntries));
        entries.push_back(std::move(points));
    }

    std::string x;
    // Volume 1 of 1 and no SEGMENT folder: this disc has a segment item, and vcdxbuild then makes
    // that folder itself.
    addHead(x, vcd, 1, 1, false);
    addLine(x, "  <segment-items>");
    addLine(x, "    <segment-item src=\"" + xmlEscaped(in.stillFile) + "\" id=\"Menu-Still\"/>");
    addLine(x, "  </segment-items>");
    addLine(x, "  <sequence-items>");
    for (size_t t = 0; t < count; ++t) {
        const std::string chapter = "Chapter-" + titleNumber(t) + "-";
        // The sequence item's own id ends in 01 and stands for the title start, which is why the
        // entries below start at 02.
        addLine(x, "    <sequence-item src=\"" + xmlEscaped(in.titles[t].mpegFile) + "\" id=\"" + chapter + "01\">");
        for (size_t k = 0; k < entries[t].size(); ++k)
            addLine(x, "      <entry id=\"" + chapter + padded(static_cast<long long>(k) + 2, 2) + "\">" +
                           secondsText(entries[t][k]) + "</entry>");
        addLine(x, "    </sequence-item>");
    }
    addLine(x, "  </sequence-items>");

    addLine(x, "  <pbc>");
    SelectionList menu;
    menu.id = "Menu";
    // With bsn 1, the selects pushed below map key 1 to title 1, key 2 to title 2, and so on.
    menu.bsn = 1;
    menu.ret = "Selection-end";
    menu.deflt = selectionId(0, 0);
    menu.wait = -1;
    menu.playItem = "Menu-Still";
    for (size_t t = 0; t < count; ++t)
        menu.selects.push_back(selectionId(t, 0));
    addSelection(x, menu);

    // The chapters of all titles as one chain for Previous and Next.
    std::vector<std::pair<size_t, size_t>> chain;
    // k runs to entries[t].size() inclusive: link 0 is the title start and links 1..n are its
    // entry points. A title with 2 entry points adds 3 links.
    for (size_t t = 0; t < count; ++t)
        for (size_t k = 0; k <= entries[t].size(); ++k)
            chain.emplace_back(t, k);
    for (size_t c = 0; c < chain.size(); ++c) {
        const auto [t, k] = chain[c];
        SelectionList s;
        s.id = selectionId(t, k);
        // The first chain link's Previous and the last one's Next lead back to the menu.
        s.prev = c == 0 ? std::string("Menu") : selectionId(chain[c - 1].first, chain[c - 1].second);
        s.next = c + 1 == chain.size() ? std::string("Menu") : selectionId(chain[c + 1].first, chain[c + 1].second);
        s.ret = "Menu";
        s.timeout = "Menu";
        // Link k plays id k + 1: k 0 plays "...-01", the sequence item itself, and k 1 plays the
        // entry "...-02".
        s.playItem = "Chapter-" + titleNumber(t) + "-" + padded(static_cast<long long>(k) + 1, 2);
        addSelection(x, s);
    }
    addLine(x, "    <endlist id=\"Selection-end\" rejected=\"true\"/>");
    addLine(x, "  </pbc>");
    addLine(x, "</videocd>");
    out.text = std::move(x);
    out.ok = true;
    return out;
}

// Resolves each path case-blind through platform.shortPath, and an empty result means the file is
// missing. It gives non-ASCII paths an ASCII link, reads the cell times, builds the text and
// writes it. Any failure removes the links made so far.
MenuDiscResult writeMenuDiscXml(Platform &platform, const MenuDiscFiles &files)
{
    MenuDiscResult result;
    MenuDiscInput in;
    in.format = files.format;
    in.type = files.type;
    in.encodingText = files.encodingText;

    const auto source = [&](const std::string &path, const std::string &linkName, std::string &src) {
        const std::string found = platform.shortPath(pathCaseBlind(path));
        if (found.empty()) {
            result.error = "The file \"" + path + "\" does not exist; no disc description was written.";
            return false;
        }
        return asciiSource(found, linkName, src, result.links, result.error);
    };
    bool ok = source(files.stillPath, ".tarnwick-menu-still.mpg", in.stillFile);
    // Stops at the first failing title, because ok is tested before each step.
    for (size_t t = 0; ok && t < files.titles.size(); ++t) {
        const MenuDiscTitleFiles &f = files.titles[t];
        MenuDiscTitle title;
        title.seconds = f.seconds;
        ok = source(f.mpegPath, ".tarnwick-menu-" + std::to_string(t + 1) + ".mpg", title.mpegFile);
        // An empty cellTimesPath leaves cellTimes empty, so the title gets no entry points.
        if (ok && !f.cellTimesPath.empty()) {
            const std::string cells = platform.shortPath(pathCaseBlind(f.cellTimesPath));
            if (cells.empty() || !readWholeFile(cells, title.cellTimes)) {
                result.error =
                    "The cell times file \"" + f.cellTimesPath + "\" cannot be read; no disc description was written.";
                ok = false;
            }
        }
        in.titles.push_back(std::move(title));
    }
    if (ok) {
        const MenuDiscText text = menuDiscXmlText(in);
        // The file is written only when the text is ok. A write failure leaves writeWholeFile's
        // message in result.error.
        ok = text.ok && writeWholeFile(pathCaseBlind(files.xmlPath), text.text, result.error);
        // A text error replaces whatever is in result.error.
        if (!text.ok)
            result.error = text.error;
    }
    if (!ok) {
        removeAll(result.links);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace tw
