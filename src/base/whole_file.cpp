// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/whole_file.h"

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

// The temporary file sits beside the target, named "." + the file name + ".XXXXXX". For
// "out/a.txt" that is "out/.a.txt.XXXXXX", and for a bare "a.txt" it is "./.a.txt.XXXXXX". Keeping
// it on the target's file system lets rename swap it in as one step.
bool writeWholeFile(const std::string &path, const std::string &bytes, std::string &error)
{
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string tmpl = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkstemp needs a writable, NUL-terminated buffer and rewrites the six X's in place. The real
    // temporary name is therefore read back from the buffer afterwards.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = "Cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::string tmp(name.data());
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop continues from `done`. An interrupted
    // call is retried, and a zero or negative count ends the write, removes the temporary file and
    // reports the failure.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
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
    // The data must reach the disc before the name points at it; otherwise a crash after the
    // rename could leave the target empty. On failure the temporary file is unlinked so nothing is
    // left behind.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = "Cannot write " + path + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    // POSIX rename replaces an existing target in one step, so readers of `path` see either the
    // old file or the new one.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "Cannot replace " + path + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

// Binary mode hands the bytes over unchanged. `bytes` is assigned only after a successful open,
// and an empty file gives "".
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

} // namespace tw
