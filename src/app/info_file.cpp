// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/info_file.h"

#include <dirent.h>
#include <filesystem>
#include <fstream>

#include "app/bitrate_labels.h"
#include "app/main_form.h"
#include "base/case_blind.h"
#include "base/text.h"
#include "base/whole_file.h"
#include "encode/bitrates.h"
#include "run/conversion_job.h"
#include "run/file_name.h"
#include "scan/entries.h"

namespace fs = std::filesystem;

namespace tw {

namespace {

bool allDigits(const std::string &s)
{
    // An empty text counts as no number, so a reader that finds nothing refuses the entry; a sign
    // or a blank refuses it too.
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The chain entry's three readers all give a value: digits for the title set and the chain,
// a number for the length.
bool chainEntryReadable(const std::string &entry)
{
    // All three readers must succeed; a chain entry without its length in seconds is refused even
    // when both numbers read.
    return allDigits(ChainTitleSet(entry)) && allDigits(ChainNumber(entry)) && ChainLengthSeconds(entry).has_value();
}

// The audio track entry's stream number is "0x" and two hexadecimal digits.
bool audioEntryReadable(const std::string &entry)
{
    const std::string id = AudioStreamId(entry);
    // For example "0x80" passes: four characters, with '8' and '0' hexadecimal.
    return id.size() == 4 && isHex(id[2]) && isHex(id[3]);
}

// True when the folder holds at least one file.
bool holdsAFile(const std::string &folder)
{
    std::error_code ec;
    // Any error while listing ends the walk with false; only regular files count, so a folder
    // holding only subfolders gives false.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            return true;
    return false;
}

// Five lines of entries and a name come to a few hundred bytes; a file chosen by mistake (a film)
// is not read whole.
constexpr size_t kMaxInfoFileBytes = 64 * 1024;

// At most `limit` bytes from the start of the file.
bool readFileStart(const std::string &path, size_t limit, std::string &bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.resize(limit);
    in.read(bytes.data(), std::streamsize(limit));
    // Reaching the end before `limit` sets only eof and fail, so a short file is read whole; only
    // bad means failure.
    if (in.bad())
        return false;
    bytes.resize(size_t(in.gcount()));
    return true;
}

} // namespace

InfoFileLines ParseInfoFile(const std::string &bytes)
{
    InfoFileLines r;
    size_t pos = 0;
    // Stops once five lines are read; anything after the fifth is ignored, and a final LF starts
    // no empty sixth line.
    while (pos < bytes.size() && r.lines.size() < 5) {
        size_t end = bytes.find('\n', pos);
        std::string line = bytes.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        // Only a CR right before the LF, or ending the last line, is dropped.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        r.lines.push_back(line);
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    // The checks run in order and only the first failure is reported; the second and third lines
    // are not checked.
    if (r.lines.size() < 5)
        r.error = "It holds fewer than five lines.";
    else if (!chainEntryReadable(r.lines[0]))
        r.error = "Its first line is not a program chain entry.";
    else if (!audioEntryReadable(r.lines[3]))
        r.error = "Its fourth line is not an audio track entry.";
    else if (!IsPlainFileName(r.lines[4]))
        r.error = "Its fifth line is not a plain file name.";
    // Lines are cleared on refusal, so five lines always go with an empty error.
    if (!r.error.empty())
        r.lines.clear();
    return r;
}

std::string InfoFileRefusedMessage(const std::string &path, const std::string &reason)
{
    return "That Info File Can Not Be Used\r" + path + "\r" + reason + "\rNothing has been changed.";
}

InfoFileLines ReadInfoFile(const std::string &path)
{
    std::string bytes;
    std::error_code ec;
    InfoFileLines refused;
    // One byte over the limit is asked for so an oversized file shows without reading it all: a
    // 100000-byte file yields 65537 bytes and is refused.
    if (!fs::is_regular_file(path, ec) || !readFileStart(path, kMaxInfoFileBytes + 1, bytes)) {
        refused.error = InfoFileRefusedMessage(path, "It could not be read.");
        return refused;
    }
    if (bytes.size() > kMaxInfoFileBytes) {
        refused.error = InfoFileRefusedMessage(path, "It is too large for an info file.");
        return refused;
    }
    InfoFileLines parsed = ParseInfoFile(bytes);
    if (!parsed.error.empty())
        parsed.error = InfoFileRefusedMessage(path, parsed.error);
    return parsed;
}

std::string InfoFileFolder(Platform &platform, const std::string &path)
{
    const std::string trimmed = trimBlanks(path);
    // Blanks are trimmed before the last '/' is looked for; a path without one gives no folder.
    const size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos)
        return {};
    const std::string folder = platform.shortPath(trimmed.substr(0, slash + 1));
    // The folder keeps its trailing '/' and is given in the platform's short form; an empty result
    // or a folder with no file gives "", leaving Text2 alone.
    return !folder.empty() && holdsAFile(folder) ? folder : std::string();
}

bool LoadInfoFile(MainForm &form, const std::string &path)
{
    const InfoFileLines parsed = ReadInfoFile(path);
    // Nothing in the window changes until the file is read and accepted.
    if (!parsed.error.empty()) {
        form.desktop.messageBox(parsed.error);
        return false;
    }
    const auto &l = parsed.lines;
    form.Text3.text = path;
    // The lists are emptied and their indexes set to -1 so the loaded texts stand alone, not as
    // picks among an earlier scan's items.
    form.Chain.items.clear();
    form.Chain.listIndex = -1;
    form.Chain.text = l[0];
    form.Combo1.text = l[1];
    form.Combo1.listIndex = -1;
    form.Combo2.text = l[2];
    form.Combo2.listIndex = -1;
    form.Combo4.items.clear();
    form.Combo4.listIndex = -1;
    form.Combo4.text = l[3];
    form.Text1.text = l[4];

    // An earlier scan's results are dropped, so they do not mix with the loaded texts.
    form.discScan = {};
    if (const std::string folder = InfoFileFolder(form.platform, path); !folder.empty())
        form.Text2.text = folder;
    // The bitrates come last because they read Chain.text, which was just replaced.
    UpdateBitrates(form);
    return true;
}

} // namespace tw
