// SPDX-License-Identifier: GPL-3.0-or-later
// The input of besweet as one continuous stream of program-stream packs: a single VOB (or any
// MPEG program stream), or the VOB files named by a list file read one after another.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace besweet {

// Finds the files of `input`: itself when it begins with a pack header, otherwise the files its
// lines name. Returns false with a message for the user when the input or a listed file is
// missing or is not a program stream.
bool resolveInputFiles(const std::string &input, std::vector<std::string> &files, std::string &error);

// Reads the files as one byte stream and hands out whole packs (normally 2048 bytes on DVD; any
// pack size of an MPEG program stream is accepted). Bytes that do not form a pack are skipped.
class PackReader {
public:
    explicit PackReader(std::vector<std::string> files);
    ~PackReader();
    PackReader(const PackReader &) = delete;
    PackReader &operator=(const PackReader &) = delete;

    // Next pack: its start and length stay valid until the next call. False at the end.
    bool next(const uint8_t *&pack, size_t &size);
    // False with a message when a file could not be read.
    bool ok(std::string &error) const;

    uint64_t totalBytes() const { return total_; }
    uint64_t bytesConsumed() const { return consumed_; }

private:
    bool fill(size_t want);
    size_t packLength(size_t at) const;

    std::vector<std::string> files_;
    size_t fileIndex_ = 0;
    std::FILE *fp_ = nullptr;
    std::vector<uint8_t> buf_;
    size_t begin_ = 0, end_ = 0;
    bool eof_ = false;
    uint64_t total_ = 0, consumed_ = 0;
    std::string error_;
};

} // namespace besweet
