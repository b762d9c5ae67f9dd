/*
 * Writes files for other programs by creating a temporary file beside the target, filling and
 * syncing it, then renaming it over the target, so readers see either the old file or the whole
 * new one. Target names are matched to existing entries ignoring ASCII letter case, so a
 * differently cased file is replaced rather than duplicated. The remaining functions are small
 * independent helpers for reading a file whole, rounding a division half to even, trimming spaces
 * and parsing a plain digit string.
 */
#include "encode/peer_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tw {

namespace fs = std::filesystem;

namespace {

bool equalNoCase(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Only ASCII A to Z are folded; any other byte, including non-ASCII letters, must match
        // exactly.
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = x - 'A' + 'a';
        if (y >= 'A' && y <= 'Z') y = y - 'A' + 'a';
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

std::string pathInFolderCaseBlind(const std::string &folder, const std::string &name)
{
    const std::string exact = folder.empty() ? name : (fs::path(folder) / name).string();
    std::error_code ec;
    // An exact hit skips the folder scan. If the scan fails to open or stops with an error, the
    // exact path is returned.
    if (fs::exists(exact, ec))
        return exact;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        // The first entry in the directory's order wins when several names differ only in case.
        if (equalNoCase(entry, name))
            return folder.empty() ? entry : (fs::path(folder) / entry).string();
    }
    return exact;
}

std::string pathCaseBlind(const std::string &path)
{
    const fs::path p(path);
    // A path ending in a slash has no filename and is returned unchanged.
    if (!p.has_filename())
        return path;
    return pathInFolderCaseBlind(p.parent_path().string(), p.filename().string());
}

bool writePeerFile(const std::string &path, const std::string &bytes, std::string &error)
{
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // The temporary file sits in the target's own folder so the rename stays within one file
    // system. The leading dot hides it from plain listings.
    std::string tmpl = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = "Cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::string tmp(name.data());
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write interrupted by a signal is retried. A zero-byte write counts as failure so the
        // loop cannot spin.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = "Cannot write " + path + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += size_t(n);
    }
    // A plain data file: readable by the user's other programs like any file they make.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    // The data is synced before the rename so the new name never points at unwritten data.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = "Cannot write " + path + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    // rename replaces an existing target in one step.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "Cannot replace " + path + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool readWholeFile(const std::string &path, std::string &bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
    return true;
}

int64_t divRoundHalfEven(int64_t num, int64_t den)
{
    // C++ division truncates toward zero, so a negative remainder is moved up into [0, den). For
    // example, -7/2 gives q -3 and r -1, then -4 and 1; the exact half leaves the even -4.
    // Likewise 5/2 gives 2, and 7/2 gives 4.
    int64_t q = num / den, r = num % den;
    if (r < 0) {   // floor division
        q -= 1;
        r += den;
    }
    if (2 * r > den || (2 * r == den && (q & 1)))
        ++q;
    return q;
}

std::string trimBlanks(const std::string &s)
{
    // Only the space character is trimmed; tabs and line ends stay.
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    const size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

std::optional<long long> wholeNumber(const std::string &text)
{
    const std::string t = trimBlanks(text);
    // At most 12 digits keeps n under 10^12, far below the long long limit, so the loop cannot
    // overflow. A sign, an inner blank or a decimal point yields none.
    if (t.empty() || t.size() > 12)
        return std::nullopt;
    long long n = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace tw
