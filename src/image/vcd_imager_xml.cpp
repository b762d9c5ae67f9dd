// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/vcd_imager_xml.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "base/case_blind.h"
#include "base/numbers.h"
#include "base/text.h"
#include "base/whole_file.h"
#include "image/vcd_xml_pieces.h"
#include "platform/platform.h"
#include "scan/entries.h"

namespace tw {

using namespace vcdxml;

// Only these four characters change. The apostrophe and bytes beyond ASCII pass through as they
// are, so values go inside double-quoted attributes, as every caller shown writes them.
std::string xmlEscaped(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

// The playback control: one selection per entry of the volume (the start and `entries`
// chapters), each leading to the next.
void addPlaybackControl(std::string &x, long long entries)
{
    addLine(x, "<pbc>");
    // k runs to entries inclusive: entries + 1 lists. With entries 2, Selection-000 plays
    // Chapter-0001-01 with prev "end" and next 001, and Selection-002 has next "end". Return and
    // timeout lead to the end list.
    for (long long k = 0; k <= entries; ++k) {
        SelectionList s;
        s.id = "Selection-" + padded(k, 3);
        s.prev = "Selection-" + (k == 0 ? std::string("end") : padded(k - 1, 3));
        s.next = "Selection-" + (k == entries ? std::string("end") : padded(k + 1, 3));
        s.ret = "Selection-end";
        s.timeout = "Selection-end";
        s.playItem = "Chapter-0001-" + padded(k + 1, 2);
        addSelection(x, s);
    }
    addLine(x, "    <endlist id=\"Selection-end\" rejected=\"true\"/>");
    addLine(x, "  </pbc>");
}

} // namespace

// Checks the format, the type, the chain length and the cell times first. It then hands the
// chapters out to the volumes in order, converting each to an offset within its own volume.
VcdXmlTexts vcdImagerXmlTexts(const VcdXmlInput &in)
{
    VcdXmlTexts out;
    if (in.format == VideoFormat::Other) {
        out.error = kNoFrameRateMessage;
        return out;
    }
    const bool ntsc = in.format == VideoFormat::NTSC;
    const bool vcd = in.type == EncoderType::VCD || in.type == EncoderType::XVCD;
    if (!vcd && in.type != EncoderType::SVCD && in.type != EncoderType::XSVCD) {
        out.error = "The encoding type DVD is not a Video CD type; no disc description was written.";
        return out;
    }
    // A length of 0 is accepted; only a negative or non-finite one is refused.
    if (!std::isfinite(in.chainSeconds) || in.chainSeconds < 0) {
        out.error = "The program chain entry has no length in seconds; no disc description was written.";
        return out;
    }
    // Hundredths of a second, rounded with the current rounding mode (to nearest by default).
    const long long lengthCs = (long long)std::nearbyint(in.chainSeconds * 100.0);
    // With no MPEG files the loop below makes no description, yet out.ok becomes true.
    const long long count = (long long)in.mpegFiles.size();

    std::vector<long long> chapters;
    if (!chapterTimes(in.cellTimes, ntsc, chapters, out.error))
        return out;

    // Volume i covers the chain from (i-1)*V to i*V, V = L / count. With t in ms and L in
    // hundredths: t - S <= V  <=>  t * count <= 10 * i * L.
    size_t next = 0;
    for (long long i = 1; i <= count; ++i) {
        std::string x;
        addHead(x, vcd, i, count, true);
        addLine(x, "  <sequence-items>");
        addLine(x,
                "    <sequence-item src=\"" + xmlEscaped(in.mpegFiles[size_t(i - 1)]) + "\" id=\"Chapter-0001-01\">");
        long long entries = 0;
        // next is shared across volumes: each chapter goes to the first volume whose end reaches
        // it. A chapter past the chain's end is never written. Example: L = 6000 (60 s) and 2
        // volumes: volume 1 takes t with t * 2 <= 60000, that is t <= 30000 ms.
        while (next < chapters.size() && chapters[next] * count <= 10 * i * lengthCs) {
            // The offset from the volume's start, t - (i-1)*V, computed as integers and rounded
            // half to even. Example: t 45000, count 2, L 6000, i 2: (90000 - 60000) / 2 = 15000
            // ms, written "15".
            const long long ms = divRoundHalfEven(chapters[next] * count - 10 * (i - 1) * lengthCs, count);
            addLine(x,
                    "      <entry id=\"Chapter-0001-" + padded(entries + 2, 2) + "\">" + secondsText(ms) + "</entry>");
            ++entries;
            ++next;
        }
        addLine(x, "    </sequence-item>");
        addLine(x, "  </sequence-items>");
        addPlaybackControl(x, entries);
        addLine(x, "</videocd>");
        out.texts.push_back(std::move(x));
    }
    out.ok = true;
    return out;
}

// Reads the cell times, derives each volume's MPEG and XML path from the first MPEG path, resolves
// each MPEG (with an ASCII link where needed), builds every text, and writes them in volume order.
// A failure at any step removes the links made, and the descriptions written, before returning.
VcdXmlResult writeVcdImagerXml(Platform &platform, const VcdXmlFiles &files)
{
    const std::string &firstMpegPath = files.firstMpegPath;
    const std::string &cellTimesPath = files.cellTimesPath;
    const int volumeCount = files.volumeCount;
    VcdXmlResult result;
    if (files.format == VideoFormat::Other) {
        result.error = kNoFrameRateMessage;
        return result;
    }
    // No volumes counts as success: result 1, and nothing is read or written.
    if (volumeCount == 0) {
        result.result = 1;
        return result;
    }
    if (volumeCount < 0) {
        result.error = "The number of volumes is below 0; no disc description was written.";
        return result;
    }

    const std::string cellShort = platform.shortPath(pathCaseBlind(cellTimesPath));
    std::string cellTimes;
    if (cellShort.empty() || !readWholeFile(cellShort, cellTimes)) {
        result.error = "The cell times file \"" + cellTimesPath + "\" cannot be read; no disc description was written.";
        return result;
    }

    const std::string first = trimBlanks(firstMpegPath);
    // One volume cuts ".mpg" and several cut "1.mpg": "film1.mpg" gives the stem "film", then
    // "film2.mpg" and so on. The length test keeps the stem non-empty.
    const size_t cut = volumeCount == 1 ? 4 : 5;
    if (first.size() <= cut) {
        result.error = "The MPEG file name \"" + first + "\" is too short; no disc description was written.";
        return result;
    }
    const std::string stem = first.substr(0, first.size() - cut);

    VcdXmlInput in;
    in.format = files.format;
    in.type = files.type;
    in.chainSeconds = files.chainSeconds;
    in.cellTimes = cellTimes;
    std::vector<std::string> xmlPaths;
    for (int i = 1; i <= volumeCount; ++i) {
        const std::string number = volumeCount == 1 ? std::string() : std::to_string(i);
        const std::string mpeg = platform.shortPath(pathCaseBlind(stem + number + ".mpg"));
        if (mpeg.empty()) {
            result.error =
                "The MPEG file \"" + stem + number + ".mpg\" does not exist; no disc description was written.";
            return result;
        }
        std::string src;
        if (!asciiSource(mpeg, ".tarnwick-vcd-" + std::to_string(i) + ".mpg", src, result.links, result.error)) {
            removeAll(result.links);
            return result;
        }
        in.mpegFiles.push_back(src);
        xmlPaths.push_back(pathCaseBlind(stem + number + ".xml"));
    }

    // in.mpegFiles holds one file per volume, so texts.texts lines up with xmlPaths index by
    // index.
    const VcdXmlTexts texts = vcdImagerXmlTexts(in);
    if (!texts.ok) {
        result.error = texts.error;
        removeAll(result.links);
        return result;
    }
    for (size_t v = 0; v < texts.texts.size(); ++v) {
        std::string error;
        if (!writeWholeFile(xmlPaths[v], texts.texts[v], error)) {
            // All or nothing: take back the descriptions of this call written so far.
            for (const auto &written : result.files) {
                std::error_code ec;
                std::filesystem::remove(written, ec);
            }
            result.files.clear();
            removeAll(result.links);
            result.error = error;
            return result;
        }
        result.files.push_back(xmlPaths[v]);
    }
    result.result = 1;
    return result;
}

} // namespace tw
