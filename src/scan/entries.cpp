// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/entries.h"

#include <QLocale>
#include <QString>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "base/numbers.h"
#include "base/text.h"

namespace tw {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int twoDigits(const std::string &s, size_t at)
{
    // A missing or non-digit pair counts as 0, so a length without its ".ff" part, such as
    // "00:10:05", gives ff = 0.
    if (at + 2 > s.size() || !isDigit(s[at]) || !isDigit(s[at + 1]))
        return 0;
    return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

} // namespace

char DecimalSeparator()
{
    const QString p = QLocale::system().decimalPoint();
    // Any decimal point other than ',' is taken as '.'.
    return p == QStringLiteral(",") ? ',' : '.';
}

std::optional<double> ParseNumber(const std::string &text)
{
    std::string t = trimBlanks(text);
    if (t.empty())
        return std::nullopt;
    bool seenSep = false, seenDigit = false;
    // The first pass checks the shape and rewrites ',' as '.'. A sign may only come first, there
    // may be at most one separator, everything else must be a digit, and there must be at least
    // one digit: "-", "1.2.3" and "1a" fail, while ",5" passes.
    for (size_t i = 0; i < t.size(); ++i) {
        char &c = t[i];
        if ((c == '-' || c == '+') && i == 0)
            continue;
        if (c == ',' || c == '.') {
            if (seenSep)
                return std::nullopt;
            seenSep = true;
            c = '.';
            continue;
        }
        if (!isDigit(c))
            return std::nullopt;
        seenDigit = true;
    }
    if (!seenDigit)
        return std::nullopt;
    // The text now holds only digits, a sign and '.', so the C conversion reads it whatever the
    // process's locale: build the value by hand to stay independent of it.
    double sign = 1, value = 0, scale = 1;
    bool frac = false;
    // The second pass builds the value. Digits before '.' shift the value left; each digit after
    // it adds the digit times the next power of ten. For "-3,25" that gives 3, then 0.2, then
    // 0.05, and the sign -1, so -3.25.
    for (char c : t) {
        if (c == '-') {
            sign = -1;
            continue;
        }
        if (c == '+')
            continue;
        if (c == '.') {
            frac = true;
            continue;
        }
        if (frac) {
            scale /= 10;
            value += (c - '0') * scale;
        } else {
            value = value * 10 + (c - '0');
        }
    }
    return sign * value;
}

std::string ChainSecondsField(const std::string &length)
{
    // hh:mm:ss.ff
    const int hh = twoDigits(length, 0), mm = twoDigits(length, 3), ss = twoDigits(length, 6);
    const int ff = twoDigits(length, 9);
    // "00:10:05.12" gives 0 + 600 + 5 = 605 whole seconds.
    std::string field = std::to_string(hh * 3600 + mm * 60 + ss);
    if (ff != 0) {
        field += DecimalSeparator();
        // For "00:00:07.50" with a comma separator this writes "7" and then ",5".
        field += static_cast<char>('0' + ff / 10);
        if (ff % 10 != 0)
            field += static_cast<char>('0' + ff % 10);
    }
    return field;
}

std::string MakeChainEntry(int titleSet, const std::string &chainNumber, const std::string &length)
{
    std::string ts = std::to_string(titleSet);
    // Only title sets below 10 get a leading zero: 1 gives "01", 12 stays "12".
    if (titleSet < 10)
        ts = "0" + ts;
    return "VTS(" + ts + ") PRG(" + chainNumber + ") " + length + " {" + ChainSecondsField(length) + "}";
}

std::string ChainTitleSet(const std::string &entry)
{
    const std::string e = trimBlanks(entry);
    // In "VTS(01) PRG(1) ..." the first pair holds the title set "01"; ChainNumber takes the last
    // pair, "1".
    const size_t open = e.find('('), close = e.find(')');
    // A ")" that comes before the "(" also gives "".
    if (open == std::string::npos || close == std::string::npos || close < open)
        return {};
    return e.substr(open + 1, close - open - 1);
}

std::string ChainNumber(const std::string &entry)
{
    const std::string e = trimBlanks(entry);
    const size_t open = e.rfind('('), close = e.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return {};
    return e.substr(open + 1, close - open - 1);
}

std::optional<double> ChainLengthSeconds(const std::string &entry)
{
    const std::string e = trimBlanks(entry);
    const size_t open = e.find('{');
    // A "{" as the final character leaves no number to read.
    if (open == std::string::npos || open + 1 >= e.size())
        return std::nullopt;
    // Reads from after "{" up to the final character, which is left out because it is the "}" that
    // MakeChainEntry writes. ParseNumber takes either separator, so an entry written with ','
    // reads back: "{605,12}" gives 605.12.
    const auto v = ParseNumber(e.substr(open + 1, e.size() - 1 - (open + 1)));
    if (!v)
        return std::nullopt;
    return RoundHalfEven(*v, 2);
}

bool IsNoChain(const std::string &chainText)
{
    return chainText.empty() || chainText == "No DVD/VOB";
}

std::string AudioDescription(const std::string &vstripLine)
{
    const std::string t = trimBlanks(vstripLine);
    // Two characters or fewer after trimming give an empty description.
    return t.size() > 2 ? t.substr(2) : std::string();
}

int AudioTrackNumber(const std::string &vstripLine)
{
    char c = '\0';
    // In "  0:0xBD 0x80 AC3" the first "0x8" is in "0x80". The character after it, '0', gives
    // track 1; "0x81" would give 2.
    const size_t p = vstripLine.find("0x8");
    if (p != std::string::npos) {
        if (p + 3 < vstripLine.size())
            c = vstripLine[p + 3];
    } else if (vstripLine.size() > 2) {
        c = vstripLine[2];
    }
    if (isDigit(c))
        return c - '0' + 1;
    const std::string t = trimBlanks(vstripLine);
    // As a last resort, a leading digit of the trimmed line plus 1, otherwise 1.
    return (!t.empty() && isDigit(t[0]) ? t[0] - '0' : 0) + 1;
}

std::string MakeAudioEntry(int trackNumber, const std::string &vstripLine)
{
    return std::to_string(trackNumber) + ". " + AudioDescription(vstripLine);
}

std::string MakeAudioEntry(const std::string &vstripLine)
{
    return MakeAudioEntry(AudioTrackNumber(vstripLine), vstripLine);
}

std::string AudioStreamId(const std::string &entry)
{
    // The last "0x" is taken, so "1. 0xBD 0x80 AC3" gives "0x80"; when fewer than four characters
    // are left, substr returns what remains.
    const size_t p = entry.rfind("0x");
    if (p == std::string::npos)
        return {};
    return entry.substr(p, 4);
}

bool AudioIsPrivateStream(const std::string &entry)
{
    return entry.find("0xBD") != std::string::npos;
}
bool AudioIsLpcm(const std::string &entry)
{
    return entry.find("LPCM") != std::string::npos;
}
bool AudioIsMpeg(const std::string &entry)
{
    return entry.find("MPEG") != std::string::npos;
}

bool IsNoAudio(const std::string &audioText)
{
    return audioText.empty() || audioText == "No Audio" || audioText == "No DVD/VOB";
}

} // namespace tw
