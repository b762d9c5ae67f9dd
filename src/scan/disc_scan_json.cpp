// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/disc_scan_json.h"

#include <cstdio>

namespace tw {

namespace {

// The length in bytes of the UTF-8 sequence at `at`, or 0 when it is not one.
size_t utf8Length(const std::string &s, size_t at)
{
    // Sorts the lead byte by its high bits: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
    // 11110xxx four; any other lead, such as a lone continuation byte 10xxxxxx, gives 0.
    const auto c = static_cast<unsigned char>(s[at]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A sequence that would run past the end of the text counts as invalid, so the loop below
    // never reads out of range.
    if (n == 0 || at + n > s.size())
        return 0;
    // Every following byte must be a continuation byte, 10xxxxxx: 0xC3 0xA9 gives 2, while 0xC3
    // 0x41 gives 0.
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(s[at + i]) >> 6) != 2)
            return 0;
    return n;
}

// Writes a count of hundredths as seconds with two decimals, always with '.', as JSON numbers
// need: 60512 gives "605.12", 7 gives "0.07".
std::string seconds(long long hundredths)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld.%02lld", hundredths / 100, hundredths % 100);
    return buf;
}

// Every codec other than the four named ones is written as "other".
const char *codecName(AudioCodec c)
{
    switch (c) {
    case AudioCodec::AC3:
        return "AC3";
    case AudioCodec::DTS:
        return "DTS";
    case AudioCodec::LPCM:
        return "LPCM";
    case AudioCodec::MPEG:
        return "MPEG";
    case AudioCodec::Other:
        break;
    }
    return "other";
}

// Writes "key": value pairs and nested objects and arrays with their indentation.
class JsonWriter {
public:
    // Writes the key and the opening bracket as one item; what follows is indented one level
    // deeper until the matching close().
    void open(const std::string &key, char bracket) { item(key, std::string(1, bracket), true); }
    void close(char bracket)
    {
        // The level drops before padding, so the closing bracket lines up under the line of its
        // opener.
        depth_--;
        // A container that got no item closes right after its opening bracket: open("audio", '[')
        // then close(']') writes "audio": [].
        out_ += first_ ? std::string(1, bracket) : "\n" + pad() + bracket;
        first_ = false;
    }
    void value(const std::string &key, const std::string &json) { item(key, json, false); }
    // The document ends with one line feed after the root's closing bracket.
    std::string text() { return out_ + "\n"; }

private:
    void item(const std::string &key, const std::string &json, bool opens)
    {
        // The first item in a container goes on a new line after the opening bracket; later items
        // are separated by a comma and a new line; the very first item of the document gets no
        // separator.
        if (!out_.empty())
            out_ += first_ ? "\n" : ",\n";
        // An empty key writes a bare value, as for array elements and the root object.
        out_ += pad() + (key.empty() ? "" : JsonString(key) + ": ") + json;
        first_ = opens;
        if (opens)
            depth_++;
    }
    // Two blanks for each open level.
    std::string pad() const { return std::string(static_cast<size_t>(depth_) * 2, ' '); }
    std::string out_;
    int depth_ = 0;
    // True before anything is written and while the last thing written is an opening bracket with
    // nothing in it yet; item() and close() read it to choose their separators.
    bool first_ = true;
};

void writeStreams(JsonWriter &w, const ScannedChain &c)
{
    // All three arrays are always written, each possibly empty, in this order: audio, subpictures,
    // chapters.
    w.open("audio", '[');
    for (const AudioStream &a : c.audio) {
        w.open("", '{');
        w.value("number", std::to_string(a.number));
        w.value("stream_id", std::to_string(a.streamId));
        w.value("codec", JsonString(codecName(a.codec)));
        w.value("channels", std::to_string(a.channels));
        w.value("language", JsonString(a.language));
        w.value("entry", JsonString(AudioEntry(a)));
        w.close('}');
    }
    w.close(']');
    w.open("subpictures", '[');
    for (const SubpictureStream &s : c.subpictures) {
        w.open("", '{');
        w.value("number", std::to_string(s.number));
        w.value("stream_id", std::to_string(s.streamId));
        w.value("language", JsonString(s.language));
        w.close('}');
    }
    w.close(']');
    w.open("chapters", '[');
    for (const Chapter &ch : c.chapters) {
        w.open("", '{');
        w.value("number", std::to_string(ch.number));
        // Chapter start and length go through seconds(), which reads them as hundredths.
        w.value("start", seconds(ch.start));
        w.value("length", seconds(ch.length));
        w.close('}');
    }
    w.close(']');
}

void writeChain(JsonWriter &w, const ScannedChain &c)
{
    w.open("", '{');
    w.value("title_set", std::to_string(c.titleSet));
    w.value("number", std::to_string(c.number));
    w.value("entry", JsonString(ChainEntry(c)));
    w.value("length", seconds(c.length));
    w.value("cells", std::to_string(c.cells));
    w.value("programs", std::to_string(c.programs));
    // An undescribed chain gets only the fields above: no format, aspect, size or stream lists.
    w.value("described", c.described ? "true" : "false");
    if (c.described) {
        // The JSON text is passed ready-made, quotes included; Other gives the JSON null.
        w.value("format", c.format == VideoFormat::PAL    ? "\"PAL\""
                          : c.format == VideoFormat::NTSC ? "\"NTSC\""
                                                          : "null");
        w.value("aspect", c.aspect == DisplayAspect::Wide       ? "\"16:9\""
                          : c.aspect == DisplayAspect::Standard ? "\"4:3\""
                                                                : "null");
        // The sector count times the 2048-byte DVD sector gives the size in bytes.
        w.value("bytes", std::to_string(c.sectors * 2048));
        writeStreams(w, c);
    }
    w.close('}');
}

} // namespace

std::string JsonString(const std::string &text)
{
    std::string out = "\"";
    // Walks the text one byte or one UTF-8 sequence at a time; only the copying branch advances by
    // the sequence length, the other two by one byte.
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t n = utf8Length(text, i);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && n > 0) {
            out += text.substr(i, n);
            i += n;
            continue;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        }
        ++i;
    }
    return out + "\"";
}

std::string DiscScanJson(const DiscScan &scan)
{
    JsonWriter w;
    w.open("", '{');
    w.value("root", JsonString(scan.root));
    w.value("label", JsonString(scan.label));
    // The scan holds the chosen chain counted from 0 and the JSON counts from 1, so 0 becomes 1; a
    // negative value becomes null.
    w.value("chosen", scan.chosen >= 0 ? std::to_string(scan.chosen + 1) : "null");
    w.open("unreadable", '[');
    for (const std::string &line : scan.unreadable)
        w.value("", JsonString(line));
    w.close(']');
    w.open("chains", '[');
    for (const ScannedChain &c : scan.chains)
        writeChain(w, c);
    w.close(']');
    w.close('}');
    return w.text();
}

} // namespace tw
