// SPDX-License-Identifier: GPL-3.0-or-later
#include "input.h"

#include "common/casefold.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace besweet {

namespace {

// One mebibyte of read buffer, eight times kMaxPack, so fill can always hold a whole pack plus the
// start of the one after it.
constexpr size_t kBufferSize = 1 << 20;
// next asks fill for this many bytes before each pack, so packLength sees the whole of any pack up
// to this size and the header that follows it.
constexpr size_t kMaxPack = 1 << 17; // a pack longer than this is taken as damage

// Sets readable to whether the file could be opened, and returns true only if the first four bytes
// are the MPEG pack start code; a readable file shorter than four bytes gives false.
bool startsWithPack(const std::string &path, bool &readable)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    readable = f != nullptr;
    if (!f)
        return false;
    uint8_t b[4] = {};
    size_t n = std::fread(b, 1, 4, f);
    std::fclose(f);
    return n == 4 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0xBA;
}

} // namespace

// Accepts either one program stream or a text list of them. On failure `error` is set, and `files`
// may still hold the paths accepted from earlier list lines.
bool resolveInputFiles(const std::string &input, std::vector<std::string> &files, std::string &error)
{
    files.clear();
    std::error_code ec;
    const fs::path in = tw::resolveCaseBlind(input);
    if (!fs::exists(in, ec)) {
        error = "input file not found: " + input;
        return false;
    }
    if (fs::is_directory(in, ec)) {
        error = "input is a folder, not a file: " + input;
        return false;
    }
    bool readable = false;
    if (startsWithPack(in.string(), readable)) {
        files.push_back(in.string());
        return true;
    }
    if (!readable) {
        error = "cannot read input file " + input + ": " + std::strerror(errno);
        return false;
    }
    // A list file: one path a line.
    std::ifstream list(in, std::ios::binary);
    std::string line;
    int lineNo = 0;
    const fs::path base = in.parent_path();
    while (std::getline(list, line)) {
        ++lineNo;
        // A UTF-8 byte-order mark is stripped only from the first line.
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        // A NUL byte means binary data, so the input is treated as neither a stream nor a list.
        if (line.find('\0') != std::string::npos) {
            error = "input is neither an MPEG program stream nor a list of VOB files: " + input;
            return false;
        }
        // Blank or whitespace-only lines are skipped; on other lines, surrounding spaces are kept
        // as part of the path.
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        fs::path p(line);
        // Relative names are taken from the list file's own folder, not the working directory.
        if (p.is_relative())
            p = base / p;
        const fs::path found = tw::resolveCaseBlind(p);
        if (!fs::is_regular_file(found, ec)) {
            error = "file named on line " + std::to_string(lineNo) + " of " + input + " not found: " + line;
            return false;
        }
        bool ok = false;
        if (!startsWithPack(found.string(), ok)) {
            // A non-empty first entry that is not a stream gets the general message. An empty
            // file, or any later line, gets the per-line message.
            if (lineNo == 1 && fs::file_size(found, ec) != 0)
                error = "input is neither an MPEG program stream nor a list of VOB files: " + input;
            else
                error = "file named on line " + std::to_string(lineNo) + " of " + input +
                        " is not a VOB file (no MPEG pack header): " + line;
            return false;
        }
        files.push_back(found.string());
    }
    if (files.empty()) {
        error = "input is neither an MPEG program stream nor a list of VOB files (it names no file): " + input;
        return false;
    }
    return true;
}

// total_ is the sum of the files' sizes, taken once here.
PackReader::PackReader(std::vector<std::string> files) : files_(std::move(files)), buf_(kBufferSize)
{
    std::error_code ec;
    for (const auto &f : files_)
        total_ += fs::file_size(f, ec);
}

PackReader::~PackReader()
{
    if (fp_)
        std::fclose(fp_);
}

bool PackReader::ok(std::string &error) const
{
    error = error_;
    return error_.empty();
}

// Makes at least `want` bytes available from begin_, as far as the files hold them.
bool PackReader::fill(size_t want)
{
    // Before each read, the unread bytes are moved to the front so the read can use the rest of
    // the buffer.
    while (end_ - begin_ < want && !eof_) {
        if (begin_ > 0) {
            std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        if (!fp_) {
            if (fileIndex_ >= files_.size()) {
                eof_ = true;
                break;
            }
            fp_ = std::fopen(files_[fileIndex_].c_str(), "rb");
            if (!fp_) {
                error_ = "cannot read " + files_[fileIndex_] + ": " + std::strerror(errno);
                eof_ = true;
                break;
            }
        }
        // Files are read back to back into one buffer, so a pack may straddle the boundary between
        // two files.
        size_t n = std::fread(buf_.data() + end_, 1, buf_.size() - end_, fp_);
        end_ += n;
        // A zero-byte read closes this file and moves on to the next. A read error also sets
        // error_ and eof_, which stops all further reading.
        if (n == 0) {
            if (std::ferror(fp_)) {
                error_ = "cannot read " + files_[fileIndex_] + ": " + std::strerror(errno);
                eof_ = true;
            }
            std::fclose(fp_);
            fp_ = nullptr;
            ++fileIndex_;
        }
    }
    // Returns false when the files ran out before `want` bytes were buffered.
    return end_ - begin_ >= want;
}

// Length of the pack at `at` (which begins with a pack header), found by walking its packets up
// to the next pack header or the end of the data; 0 when it cannot be determined yet.
size_t PackReader::packLength(size_t at) const
{
    const uint8_t *p = buf_.data() + at;
    const size_t avail = end_ - at;
    // With fewer than 14 bytes left, the remainder is returned as the pack.
    if (avail < 14)
        return avail;
    size_t pos;
    // An MPEG-2 header is 14 bytes plus a stuffing count in the low 3 bits of byte 13 (0xF8 gives
    // 0, so pos 14); otherwise the 12-byte MPEG-1 header is used.
    if ((p[4] & 0xC0) == 0x40)
        pos = 14 + (p[13] & 0x07);
    else
        pos = 12;
    // The DVD case: a 2048-byte pack followed by another pack or the end.
    if (avail >= 2048 &&
        (avail == 2048 || (avail >= 2052 && p[2048] == 0 && p[2049] == 0 && p[2050] == 1 && p[2051] == 0xBA))) {
        // Verify the packets end exactly at 2048 only when cheap: trust the DVD layout.
        return 2048;
    }
    // Each packet is a start code, an id and a 2-byte length. For example, a length of 2028 at pos
    // 14 moves pos to 14 + 6 + 2028 = 2048.
    while (pos + 4 <= avail) {
        if (p[pos] != 0 || p[pos + 1] != 0 || p[pos + 2] != 1)
            return pos; // damage: stop here
        const uint8_t id = p[pos + 3];
        if (id == 0xBA)
            return pos;
        // The program end code stays inside this pack, with its 4 bytes included.
        if (id == 0xB9)
            return pos + 4;
        if (pos + 6 > avail)
            return avail;
        pos += 6 + ((size_t(p[pos + 4]) << 8) | p[pos + 5]);
    }
    // A packet length that runs past the data is capped at the bytes available.
    return pos < avail ? pos : avail;
}

// The returned pointer points into buf_ and is valid only until the next call, which may move or
// overwrite the buffer.
bool PackReader::next(const uint8_t *&pack, size_t &size)
{
    for (;;) {
        fill(kMaxPack);
        if (begin_ + 4 > end_) {
            consumed_ += end_ - begin_;
            begin_ = end_;
            return false;
        }
        const uint8_t *p = buf_.data() + begin_;
        if (p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xBA) {
            size_t len = packLength(begin_);
            // A length below 4 would not move past the start code, so all buffered bytes are taken
            // instead to keep next from returning the same spot.
            if (len < 4)
                len = end_ - begin_;
            pack = p;
            size = len;
            begin_ += len;
            consumed_ += len;
            return true;
        }
        // Not at a pack header: skip to the next one.
        size_t i = begin_ + 1;
        while (i + 4 <= end_ && !(buf_[i] == 0 && buf_[i + 1] == 0 && buf_[i + 2] == 1 && buf_[i + 3] == 0xBA))
            ++i;
        // When no start code is found, the last 3 bytes are kept, since a code may be split by the
        // refill. begin_ still advances, because end_ is at least begin_ + 4.
        if (i + 4 > end_)
            i = end_ - 3;
        // Skipped bytes still count in consumed_, so progress measured against total_ stays right.
        consumed_ += i - begin_;
        begin_ = i;
    }
}

} // namespace besweet
