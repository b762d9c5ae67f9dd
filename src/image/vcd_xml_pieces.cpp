// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/vcd_xml_pieces.h"

#include <filesystem>

#include "base/numbers.h"
#include "base/text.h"
#include "image/vcd_imager_xml.h"

namespace tw::vcdxml {

// The '-' of a negative number counts toward width. A longer number is not cut: padded(7, 3) is
// "007", padded(1234, 3) is "1234".
std::string padded(long long n, int width)
{
    std::string s = std::to_string(n);
    if (int(s.size()) < width)
        s.insert(0, size_t(width) - s.size(), '0');
    return s;
}

// Example 754120: whole part "754", remainder 120 padded to "120", trailing zeros dropped to "12",
// giving "754.12". 1200000 has remainder 0 and gives "1200".
std::string secondsText(long long ms)
{
    std::string sign;
    if (ms < 0) {
        sign = "-";
        ms = -ms;
    }
    std::string s = sign + std::to_string(ms / 1000);
    long long frac = ms % 1000;
    if (frac != 0) {
        std::string f = padded(frac, 3);
        while (f.back() == '0')
            f.pop_back();
        s += "." + f;
    }
    return s;
}

namespace {

// Splits on LF and drops one CR before it. A final line without LF is kept, a trailing LF adds no
// empty line, and empty text gives no lines.
std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

bool isAscii(const std::string &s)
{
    // Reading each byte as unsigned char makes bytes beyond ASCII compare as 0x80 or more, not as
    // negative values.
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

} // namespace

// Appends to chapters without clearing it. Each non-blank line must be at most 12 characters, all
// digits, so frames stays below 10^12 and frames * 100000 fits in a long long. NTSC: 2997 frames *
// 100000 / 2997 = 100000 ms. PAL at 40 ms a frame: 250 frames = 10000 ms.
bool chapterTimes(const std::string &cellTimes, bool ntsc, std::vector<long long> &chapters, std::string &error)
{
    for (const std::string &raw : splitLines(cellTimes)) {
        const std::string t = trimBlanks(raw);
        if (t.empty())
            continue;
        long long frames = 0;
        // A line over 12 characters is refused even when it holds only digits; a sign or a point
        // is refused too.
        bool digits = t.size() <= 12;
        for (char c : t) {
            if (c < '0' || c > '9')
                digits = false;
            else
                frames = frames * 10 + (c - '0');
        }
        if (!digits) {
            error = "The cell times file holds \"" + t +
                    "\", which is not a frame number; no disc description was written.";
            return false;
        }
        chapters.push_back(ntsc ? divRoundHalfEven(frames * 100000, 2997) : frames * 40);
    }
    return true;
}

void addLine(std::string &x, const std::string &line)
{
    x += line;
    x += "\r\n";
}

// vcd selects class "vcd" 2.0 with an application-id, otherwise "svcd" 1.0. Without
// emptySegmentFolder the head ends after the pvd.
void addHead(std::string &x, bool vcd, long long volume, long long count, bool emptySegmentFolder)
{
    addLine(x, "<?xml version=\"1.0\"?>");
    addLine(x, std::string("<!DOCTYPE videocd PUBLIC \"-//GNU//DTD VideoCD//EN\" \"") + kVcdDtdSystemId + "\">");
    addLine(x, "<!-- Made by Tarnwick v1.15a -->");
    addLine(x, "<!-- The XML structure is documented with VCDImager: http://www.gnu.org/software/vcdimager/ -->");
    addLine(x, std::string("<videocd xmlns=\"") + kVcdNamespace +
                   (vcd ? "\" class=\"vcd\" version=\"2.0\">" : "\" class=\"svcd\" version=\"1.0\">"));
    addLine(x, "  <option name=\"relaxed aps\" value=\"false\"/>");
    addLine(x, "  <info>");
    addLine(x, "    <album-id></album-id>");
    addLine(x, "    <volume-count>" + std::to_string(count) + "</volume-count>");
    addLine(x, "    <volume-number>" + std::to_string(volume) + "</volume-number>");
    addLine(x, "    <restriction>0</restriction>");
    addLine(x, "  </info>");
    addLine(x, "  <pvd>");
    addLine(x, std::string("    <volume-id>") + kVcdVolumeLabel + "</volume-id>");
    addLine(x, "    <system-id>CD-RTOS CD-BRIDGE</system-id>");
    if (vcd)
        addLine(x, "    <application-id>CDI/CDI_VCD.APP;1</application-id>");
    addLine(x, "    <publisher-id>Tarnwick</publisher-id>");
    addLine(x, "  </pvd>");
    if (!emptySegmentFolder)
        return;
    addLine(x, "  <filesystem>");
    addLine(x, "    <folder>");
    addLine(x, "      <name>SEGMENT</name>");
    addLine(x, "    </folder>");
    addLine(x, "  </filesystem>");
}

void addSelection(std::string &x, const SelectionList &s)
{
    // Targets are written as given, not passed through xmlEscaped.
    const auto ref = [&x](const char *element, const std::string &target) {
        if (!target.empty())
            addLine(x, std::string("      <") + element + " ref=\"" + target + "\"/>");
    };
    addLine(x, "    <selection id=\"" + s.id + "\">");
    // Elements are written in a fixed order. Wait and loop are always written, even when they keep
    // their defaults.
    if (s.bsn)
        addLine(x, "      <bsn>" + std::to_string(*s.bsn) + "</bsn>");
    ref("prev", s.prev);
    ref("next", s.next);
    ref("return", s.ret);
    ref("default", s.deflt);
    ref("timeout", s.timeout);
    addLine(x, "      <wait>" + std::to_string(s.wait) + "</wait>");
    addLine(x, "      <loop jump-timing=\"immediate\">" + std::to_string(s.loop) + "</loop>");
    ref("play-item", s.playItem);
    for (const auto &target : s.selects)
        ref("select", target);
    addLine(x, "    </selection>");
}

// An ASCII path is used as it is. Otherwise a link with the relative target, the file's own name,
// is made in the same folder, so it resolves there, and src is the link's bare name.
bool asciiSource(const std::string &path, const std::string &linkName, std::string &src,
                 std::vector<std::string> &links, std::string &error)
{
    if (isAscii(path)) {
        src = path;
        return true;
    }
    const std::filesystem::path target(path);
    const std::filesystem::path link = target.parent_path() / linkName;
    std::error_code ec;
    // An earlier file at the link's path is removed so the new link can be made. That removal's
    // error is dropped, since create_symlink overwrites ec.
    std::filesystem::remove(link, ec);
    std::filesystem::create_symlink(target.filename(), link, ec);
    if (ec) {
        error = "The link " + link.string() + " for vcdxbuild cannot be made: " + ec.message() +
                "; no disc description was written.";
        return false;
    }
    links.push_back(link.string());
    src = link.filename().string();
    return true;
}

void removeAll(std::vector<std::string> &paths)
{
    // Errors are ignored, so a path already gone does not stop the rest.
    for (const auto &p : paths) {
        std::error_code ec;
        std::filesystem::remove(p, ec);
    }
    paths.clear();
}

} // namespace tw::vcdxml
