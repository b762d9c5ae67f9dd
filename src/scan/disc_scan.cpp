// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/disc_scan.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/text.h"
#include "common/disc_image.h"
#include "scan/chain_details.h"
#include "scan/chain_scan.h"
#include "scan/drive_detect.h"
#include "scan/entries.h"

namespace tw {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A whole number of digits only (at most 9); none otherwise.
std::optional<int> digitsNumber(const std::string &s)
{
    // Nine digits at most keeps the value below 1,000,000,000, inside an int; a sign, a blank or
    // any other character gives none.
    if (s.empty() || s.size() > 9)
        return std::nullopt;
    int n = 0;
    for (char c : s) {
        if (!isDigit(c))
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// hh:mm:ss.ff in hundredths; none when the text does not have that shape.
std::optional<long long> hundredthsOf(const std::string &t)
{
    // The separators sit at fixed places, so each field is exactly two digits: "01:02:03.04" gives
    // ((1*60+2)*60+3)*100+4 = 372304.
    if (t.size() != 11 || t[2] != ':' || t[5] != ':' || t[8] != '.')
        return std::nullopt;
    const auto h = digitsNumber(t.substr(0, 2)), m = digitsNumber(t.substr(3, 2));
    const auto s = digitsNumber(t.substr(6, 2)), f = digitsNumber(t.substr(9, 2));
    if (!h || !m || !s || !f)
        return std::nullopt;
    return ((*h * 60LL + *m) * 60 + *s) * 100 + *f;
}

// The number after `word` in the line ("Cells: 4" gives 4); 0 when there is none.
int numberAfter(const std::string &line, const std::string &word)
{
    const size_t at = line.find(word);
    if (at == std::string::npos)
        return 0;
    // Only the digits right after the word count, so "Cells: 12," gives 12; "Cells: x" gives an
    // empty run and so 0.
    size_t b = at + word.size(), e = b;
    while (e < line.size() && isDigit(line[e]))
        ++e;
    return digitsNumber(line.substr(b, e - b)).value_or(0);
}

// The blank-separated words of a text.
std::vector<std::string> wordsOf(const std::string &text)
{
    std::vector<std::string> words;
    size_t at = 0;
    // Only spaces separate words, and a run of them yields no empty word: "  AC3  2ch" gives "AC3"
    // and "2ch".
    while (at < text.size()) {
        const size_t b = text.find_first_not_of(' ', at);
        if (b == std::string::npos)
            break;
        size_t e = text.find(' ', b);
        if (e == std::string::npos)
            e = text.size();
        words.push_back(text.substr(b, e - b));
        at = e;
    }
    return words;
}

// The hexadecimal number of "0x80"; 0 when it is none.
int streamIdOf(const std::string &id)
{
    // The whole rest must be hexadecimal, so "0x80" gives 128 while "0x" and "0x8g" give 0, the
    // value callers test for as no id.
    if (id.size() < 3 || id.compare(0, 2, "0x") != 0)
        return 0;
    char *end = nullptr;
    const long v = std::strtol(id.c_str() + 2, &end, 16);
    return end && *end == '\0' ? static_cast<int>(v) : 0;
}

bool contains(const std::string &s, const char *what)
{
    return s.find(what) != std::string::npos;
}

AudioCodec codecOf(const std::string &description)
{
    // Names are tested in this order and the first one found wins; a description naming none is
    // Other.
    if (contains(description, "LPCM"))
        return AudioCodec::LPCM;
    if (contains(description, "MPEG"))
        return AudioCodec::MPEG;
    if (contains(description, "DTS"))
        return AudioCodec::DTS;
    if (contains(description, "AC3"))
        return AudioCodec::AC3;
    return AudioCodec::Other;
}

// Channels ("2ch") and language (a last word of two letters, or "--") of an audio description.
void channelsAndLanguage(const std::string &description, AudioStream &a)
{
    const std::vector<std::string> words = wordsOf(description);
    // Every word ending in "ch" sets the count, so the last such word wins; "5.1ch" holds a dot
    // and gives 0.
    for (const auto &w : words)
        if (w.size() > 2 && w.compare(w.size() - 2, 2, "ch") == 0)
            a.channels = digitsNumber(w.substr(0, w.size() - 2)).value_or(0);
    // For "0xBD 0x80 AC3 2ch 48kHz en" this gives 2 channels and "en"; a last word holding "0x" is
    // never taken for a language.
    if (!words.empty() && words.back().size() == 2 && words.back().find("0x") == std::string::npos)
        a.language = words.back();
}

// The index of the first line at or after `from` whose trimmed text is `heading`, or lines.size().
size_t findHeading(const std::vector<std::string> &lines, const char *heading, size_t from = 0)
{
    // Lines are compared with their blanks trimmed, so an indented "  Audio:" still matches.
    while (from < lines.size() && trimBlanks(lines[from]) != heading)
        ++from;
    return from;
}

void readVideo(const std::vector<std::string> &lines, ScannedChain &chain)
{
    const size_t at = findHeading(lines, "Video:");
    // This covers both a missing heading (at equals the size) and a heading on the last line; only
    // the line right after the heading is read.
    if (at + 1 >= lines.size())
        return;
    const VideoLineFormat v = VideoFormatOf(lines[at + 1]);
    chain.videoLine = true;
    chain.format = v.standard == "PAL"    ? VideoFormat::PAL
                   : v.standard == "NTSC" ? VideoFormat::NTSC
                                          : VideoFormat::Other;
    // The aspect is read back from the combined text, so 16:9 wins when both appear, as it does in
    // VideoFormatOf.
    chain.aspect = contains(v.aspectText, "16:9")  ? DisplayAspect::Wide
                   : contains(v.aspectText, "4:3") ? DisplayAspect::Standard
                                                   : DisplayAspect::Unknown;
}

void readAudio(const std::vector<std::string> &lines, ScannedChain &chain)
{
    size_t i = findHeading(lines, "Audio:");
    // Old streams are cleared only once a section with content is found, so a description without
    // one leaves the chain's audio as it was.
    if (i + 1 >= lines.size())
        return; // no audio section, or nothing after its heading
    chain.audioSection = true;
    chain.audio.clear();
    for (++i; i < lines.size(); ++i) {
        const std::string t = trimBlanks(lines[i]);
        // Every line up to the next heading becomes a stream, whatever its shape.
        if (t == "SubPicture:" || t == "Program Chain(s):")
            break;
        chain.audio.push_back(AudioFromDescriptionLine(lines[i]));
    }
}

void readSubpictures(const std::vector<std::string> &lines, ScannedChain &chain)
{
    size_t i = findHeading(lines, "SubPicture:");
    if (i >= lines.size())
        return;
    // Unlike audio, a heading with no lines after it still clears the list.
    chain.subpictures.clear();
    // The section runs over the lines that begin with two spaces; the first line without them ends
    // it.
    for (++i; i < lines.size() && lines[i].rfind("  ", 0) == 0; ++i) {
        SubpictureStream s;
        s.number = static_cast<int>(chain.subpictures.size()) + 1;
        const size_t id = lines[i].rfind("0x");
        // The last "0x" on the line starts four characters, so "0x21" gives 0x21; a line with no
        // "0x" keeps 0x20.
        s.streamId = id == std::string::npos ? 0x20 : streamIdOf(lines[i].substr(id, 4));
        const std::vector<std::string> words = wordsOf(lines[i]);
        // A single word, or a last word holding "0x", leaves the language "".
        if (words.size() > 1 && words.back().find("0x") == std::string::npos)
            s.language = words.back();
        chain.subpictures.push_back(s);
    }
}

void readChapters(const std::vector<std::string> &lines, ScannedChain &chain)
{
    size_t i = findHeading(lines, "Chapters:");
    if (i >= lines.size())
        return;
    chain.chapters.clear();
    for (++i; i < lines.size() && lines[i].rfind("  ", 0) == 0; ++i) {
        const std::string &l = lines[i];
        const size_t start = l.find("Start: "), length = l.find("Length: ");
        // Lines lacking either label are skipped, and numbers count only the chapters kept, so
        // they have no gaps.
        if (start == std::string::npos || length == std::string::npos)
            continue;
        // 7 and 8 are the lengths of "Start: " and "Length: "; each time must fill the 11
        // characters after its label.
        const auto s = hundredthsOf(l.substr(start + 7, 11)), n = hundredthsOf(l.substr(length + 8, 11));
        if (s && n)
            chain.chapters.push_back({static_cast<int>(chain.chapters.size()) + 1, *s, *n});
    }
}

} // namespace

std::optional<ScannedChain> ChainFromListingLine(int titleSet, const std::string &rawLine)
{
    const std::string line = trimBlanks(rawLine);
    const size_t at = line.find("Length:");
    const size_t dot = line.find('.');
    // The first '.' must come before "Length:", since without a chain number the first '.' would
    // be the one inside the time; the 8 + 11 check asks for the label, one separator and a full
    // time.
    if (at == std::string::npos || at + 8 + 11 > line.size() || dot == std::string::npos || dot >= at)
        return std::nullopt;
    // "1. Length: 00:10:05.12 Cells: 3 Programs: 3" gives number 1, length 60512, 3 cells and 3
    // programs.
    const auto number = digitsNumber(line.substr(0, dot));
    const auto length = hundredthsOf(line.substr(at + 8, 11));
    if (!number || !length)
        return std::nullopt;
    ScannedChain c;
    c.titleSet = titleSet;
    c.number = *number;
    c.length = *length;
    // A count missing from the line stays 0.
    c.cells = numberAfter(line, "Cells: ");
    c.programs = numberAfter(line, "Programs: ");
    return c;
}

std::vector<ScannedChain> ChainsFromListing(int titleSet, const std::vector<std::string> &lines)
{
    std::vector<ScannedChain> chains;
    size_t i = findHeading(lines, "Program Chain(s):");
    // Without the heading, i equals the size and the increment puts it past the end, so no chain
    // is read; lines that are not chain lines are skipped.
    for (++i; i < lines.size() && trimBlanks(lines[i]).compare(0, 8, "Scanning") != 0; ++i)
        if (auto c = ChainFromListingLine(titleSet, lines[i]))
            chains.push_back(*c);
    return chains;
}

namespace {

// The bytes of the title set's VOB files 1 to 9 on the disc.
long long titleSetBytes(const std::string &discFolder, int titleSet)
{
    char prefix[16];
    // Title set 4 gives the names "vts_04_1.vob" to "vts_04_9.vob"; a missing file adds nothing.
    std::snprintf(prefix, sizeof prefix, "vts_%02d_", titleSet);
    long long total = 0;
    for (int i = 1; i <= 9; ++i) {
        DiscFile f;
        const auto vob = FindOnDisc(discFolder, prefix + std::to_string(i) + ".vob");
        if (vob && findDiscFile(*vob, f))
            total += static_cast<long long>(f.size);
    }
    return total;
}

// The chains of one title set, from vStrip's listing; a line naming the title set when vStrip
// could not read it.
std::vector<ScannedChain> listTitleSet(Platform &platform, const std::string &discFolder, int ts,
                                       std::string &unreadable)
{
    const auto ifo = FindOnDisc(discFolder, TitleSetIfoName(ts));
    if (!ifo)
        return {}; // a gap in the numbering does not end the search
    Command cmd = ChainListingCommand(platform, *ifo, ts);
    cmd.errorsToOutput = true; // vStrip's reason for a title set it cannot read
    const CommandOutcome end = platform.runCommand(cmd);
    // The output is read whether or not vStrip succeeded, and the scratch file is removed right
    // after.
    const auto lines = ReadTextLines(cmd.stdoutFile);
    std::remove(cmd.stdoutFile.c_str());
    std::vector<ScannedChain> chains = ChainsFromListing(ts, lines);
    // A reason is sought only when no chain came out; UnreadableTitleSetLine gives "" when vStrip
    // named none, and then nothing is reported.
    if (chains.empty()) {
        // A vStrip that could not be started says nothing itself: its start error stands in.
        const std::vector<std::string> said =
            end.started ? lines : std::vector<std::string>{"vStrip: " + end.startError};
        unreadable = UnreadableTitleSetLine(ts, *ifo, said);
    }
    // Every chain of the title set carries the same byte count; the files are summed only when
    // there is a chain to carry it.
    const long long bytes = chains.empty() ? 0 : titleSetBytes(discFolder, ts);
    for (auto &c : chains)
        c.vobBytes = bytes;
    return chains;
}

} // namespace

const ScannedChain *DiscScan::find(int titleSet, int number) const
{
    // A linear search that returns the first chain with that title set and number.
    for (const auto &c : chains)
        if (c.titleSet == titleSet && c.number == number)
            return &c;
    return nullptr;
}

ScannedChain *DiscScan::find(int titleSet, int number)
{
    for (auto &c : chains)
        if (c.titleSet == titleSet && c.number == number)
            return &c;
    return nullptr;
}

DiscScan ScanDisc(Platform &platform)
{
    DiscScan scan;
    const std::string root = FindDvdDrive(platform);
    // FindDvdDrive's "-" means no drive holds a disc, and the scan stays empty, with no root.
    if (root == "-")
        return scan;
    scan.root = root;
    scan.label = platform.volumeLabel(root);
    const std::string discFolder = DiscFolder(platform, root);
    // An empty disc folder skips the search, leaving a scan with a root and label but no chains.
    for (int ts = 1; ts <= 99 && !discFolder.empty(); ++ts) {
        std::string unreadable;
        const auto found = listTitleSet(platform, discFolder, ts, unreadable);
        scan.chains.insert(scan.chains.end(), found.begin(), found.end());
        if (!unreadable.empty())
            scan.unreadable.push_back(unreadable);
    }
    // The longest chain is the chosen one: the first of equal lengths, never one of 0 s.
    long long longest = 0;
    for (size_t i = 0; i < scan.chains.size(); ++i)
        if (scan.chains[i].length > longest) {
            longest = scan.chains[i].length;
            scan.chosen = static_cast<int>(i);
        }
    // This runs after the search, so any unreadable title set overrides the choice.
    if (!scan.unreadable.empty())
        scan.chosen = -1;
    return scan;
}

void ReadChainDescription(const std::vector<std::string> &lines, ScannedChain &chain)
{
    chain.described = true;
    // Each reader searches from the first line for its own heading, so the sections can come in
    // any order.
    readVideo(lines, chain);
    readAudio(lines, chain);
    readSubpictures(lines, chain);
    readChapters(lines, chain);
    for (const auto &l : lines)
        if (l.rfind("Sectors: ", 0) == 0)
            chain.sectors = std::strtoll(l.c_str() + 9, nullptr, 10);
}

bool DescribeChain(Platform &platform, const std::string &root, ScannedChain &chain)
{
    const std::string discFolder = DiscFolder(platform, root);
    // An empty disc folder is treated like a missing IFO, without a search.
    const auto ifo = discFolder.empty() ? std::nullopt : FindOnDisc(discFolder, TitleSetIfoName(chain.titleSet));
    if (!ifo)
        return false;
    const Command cmd = ChainDescriptionCommand(platform, *ifo, std::to_string(chain.number));
    // Whatever vStrip wrote is read; with no lines, the chain still ends up described and its
    // other fields stay unchanged.
    platform.runCommand(cmd);
    const auto lines = ReadTextLines(cmd.stdoutFile);
    std::remove(cmd.stdoutFile.c_str());
    ReadChainDescription(lines, chain);
    return true;
}

std::string LengthText(long long h)
{
    char buf[40];
    // 372304 hundredths gives 1 hour, 6205 % 60 = 2 minutes, 3723 % 60 = 3 seconds and 4, so
    // "01:02:03.04"; 100 hours or more print three digits.
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld.%02lld", h / 360000, h / 6000 % 60, h / 100 % 60, h % 100);
    return buf;
}

std::string ChainEntry(const ScannedChain &chain)
{
    return MakeChainEntry(chain.titleSet, std::to_string(chain.number), LengthText(chain.length));
}

std::string AudioEntry(const AudioStream &stream)
{
    return std::to_string(stream.number) + ". " + stream.description;
}

std::vector<std::string> AudioEntries(const ScannedChain &chain)
{
    std::vector<std::string> entries;
    // DTS streams are left out but the others keep their numbers, so the entries may skip one,
    // e.g. 1, 3.
    for (const auto &a : chain.audio)
        if (!contains(a.description, "DTS"))
            entries.push_back(AudioEntry(a));
    return entries;
}

std::string AspectBoxText(VideoFormat format, DisplayAspect aspect)
{
    // The reverse of VideoFormatOf's text: Wide and PAL give "16:9 625 line (PAL)", and each half
    // is "" when it is unknown.
    const std::string a = aspect == DisplayAspect::Wide ? "16:9" : aspect == DisplayAspect::Standard ? "4:3" : "";
    const std::string s = format == VideoFormat::PAL    ? " 625 line (PAL)"
                          : format == VideoFormat::NTSC ? " 525 line (NTSC)"
                                                        : "";
    return a + s;
}

std::optional<ScannedChain> ChainFromEntry(const std::string &entry)
{
    const auto ts = digitsNumber(ChainTitleSet(entry));
    const auto number = digitsNumber(ChainNumber(entry));
    const auto seconds = ChainLengthSeconds(entry);
    // A negative length is refused; 20.004 seconds rounds to 2000 hundredths.
    if (!ts || !number || !seconds || *seconds < 0)
        return std::nullopt;
    ScannedChain c;
    c.titleSet = *ts;
    c.number = *number;
    c.length = std::llround(*seconds * 100.0);
    return c;
}

std::optional<AudioStream> AudioFromEntry(const std::string &entry)
{
    const std::string id = AudioStreamId(entry);
    // An entry whose id does not parse to a nonzero number gives none.
    if (streamIdOf(id) == 0)
        return std::nullopt;
    AudioStream a;
    const std::string t = trimBlanks(entry);
    const size_t dot = t.find(". ");
    // "1. 0xBD 0x80 AC3 2ch 48kHz en" gives number 1 and the text after ". " as its description;
    // without ". " the number is 0 and the whole trimmed entry is the description.
    a.number = dot == std::string::npos ? 0 : digitsNumber(t.substr(0, dot)).value_or(0);
    a.description = dot == std::string::npos ? t : t.substr(dot + 2);
    a.streamId = streamIdOf(id);
    a.codec = codecOf(a.description);
    channelsAndLanguage(a.description, a);
    return a;
}

AudioStream AudioFromDescriptionLine(const std::string &line)
{
    AudioStream a;
    a.number = AudioTrackNumber(line);
    a.description = AudioDescription(line);
    a.streamId = streamIdOf(AudioStreamId(line));
    a.codec = codecOf(a.description);
    channelsAndLanguage(a.description, a);
    return a;
}

std::string UnreadableTitleSetLine(int titleSet, const std::string &ifoPath, const std::vector<std::string> &listing)
{
    std::string reason;
    for (const auto &l : listing)
        if (l.rfind("vStrip: ", 0) == 0) {
            // Only the first "vStrip: " line is used, with its 8-character prefix cut off.
            reason = l.substr(8);
            break;
        }
    if (reason.empty())
        return {}; // vStrip read the title set and found no chain in it: nothing to name
    char number[8];
    // Title set 3 with reason r gives "Title set 03 (<ifo path>): r".
    std::snprintf(number, sizeof number, "%02d", titleSet);
    return "Title set " + std::string(number) + " (" + ifoPath + "): " + reason;
}

} // namespace tw
