#include "image/vcd_imager_xml.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "base/case_blind.h"
#include "base/numbers.h"
#include "base/text.h"
#include "base/whole_file.h"
#include "platform/platform.h"
#include "scan/entries.h"

namespace tw {

namespace {

// n with leading zeros to at least `width` digits.
std::string padded(long long n, int width)
{
    std::string s = std::to_string(n);
    if (int(s.size()) < width)
        s.insert(0, size_t(width) - s.size(), '0');
    return s;
}

// Milliseconds as seconds with a decimal point, without trailing zeros (1200, 754.12, 12.5).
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

bool splitLines(const std::string &text, std::vector<std::string> &lines)
{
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
    return true;
}

} // namespace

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

// Chapter times in milliseconds from the cell times file's frame numbers: frames / frame rate,
// rounded to three decimals. False, with the message in `error`, at a line that is no frame number.
bool chapterTimes(const std::string &cellTimes, bool ntsc, std::vector<long long> &chapters, std::string &error)
{
    std::vector<std::string> lines;
    splitLines(cellTimes, lines);
    for (const std::string &raw : lines) {
        const std::string t = trimBlanks(raw);
        if (t.empty())
            continue;
        long long frames = 0;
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

// Appends a line with the description's CR LF line end.
void addLine(std::string &x, const std::string &l)
{
    x += l;
    x += "\r\n";
}

// The playback control: one selection per entry of the volume (the start and `entries`
// chapters), each leading to the next.
void addPlaybackControl(std::string &x, long long entries)
{
    addLine(x, "<pbc>");
    for (long long k = 0; k <= entries; ++k) {
        addLine(x, "    <selection id=\"Selection-" + padded(k, 3) + "\">");
        addLine(x, "      <prev ref=\"Selection-" + (k == 0 ? std::string("end") : padded(k - 1, 3)) + "\"/>");
        addLine(x, "      <next ref=\"Selection-" + (k == entries ? std::string("end") : padded(k + 1, 3)) + "\"/>");
        addLine(x, "      <return ref=\"Selection-end\"/>");
        addLine(x, "      <timeout ref=\"Selection-end\"/>");
        addLine(x, "      <wait>0</wait>");
        addLine(x, "      <loop jump-timing=\"immediate\">1</loop>");
        addLine(x, "      <play-item ref=\"Chapter-0001-" + padded(k + 1, 2) + "\"/>");
        addLine(x, "    </selection>");
    }
    addLine(x, "    <endlist id=\"Selection-end\" rejected=\"true\"/>");
    addLine(x, "  </pbc>");
}

// What every volume's description opens with, up to its sequence items.
void addHead(std::string &x, bool vcd, long long volume, long long count)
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
    addLine(x, "  <filesystem>");
    addLine(x, "    <folder>");
    addLine(x, "      <name>SEGMENT</name>");
    addLine(x, "    </folder>");
    addLine(x, "  </filesystem>");
}

} // namespace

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
    if (!std::isfinite(in.chainSeconds) || in.chainSeconds < 0) {
        out.error = "The program chain entry has no length in seconds; no disc description was written.";
        return out;
    }
    const long long lengthCs = (long long)std::nearbyint(in.chainSeconds * 100.0);
    const long long count = (long long)in.mpegFiles.size();

    std::vector<long long> chapters;
    if (!chapterTimes(in.cellTimes, ntsc, chapters, out.error))
        return out;

    // Volume i covers the chain from (i-1)*V to i*V, V = L / count. With t in ms and L in
    // hundredths: t - S <= V  <=>  t * count <= 10 * i * L.
    size_t next = 0;
    for (long long i = 1; i <= count; ++i) {
        std::string x;
        addHead(x, vcd, i, count);
        addLine(x, "  <sequence-items>");
        addLine(x,
                "    <sequence-item src=\"" + xmlEscaped(in.mpegFiles[size_t(i - 1)]) + "\" id=\"Chapter-0001-01\">");
        long long entries = 0;
        while (next < chapters.size() && chapters[next] * count <= 10 * i * lengthCs) {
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

namespace {

bool isAscii(const std::string &s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

void removeAll(std::vector<std::string> &paths)
{
    for (const auto &p : paths) {
        std::error_code ec;
        std::filesystem::remove(p, ec);
    }
    paths.clear();
}

} // namespace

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
        std::string src = mpeg;
        if (!isAscii(mpeg)) {
            const std::filesystem::path target(mpeg);
            const std::filesystem::path link = target.parent_path() / (".tarnwick-vcd-" + std::to_string(i) + ".mpg");
            std::error_code ec;
            std::filesystem::remove(link, ec);
            std::filesystem::create_symlink(target.filename(), link, ec);
            if (ec) {
                removeAll(result.links);
                result.error = "The link " + link.string() + " for vcdxbuild cannot be made: " + ec.message() +
                               "; no disc description was written.";
                return result;
            }
            result.links.push_back(link.string());
            src = link.filename().string();
        }
        in.mpegFiles.push_back(src);
        xmlPaths.push_back(pathCaseBlind(stem + number + ".xml"));
    }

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
