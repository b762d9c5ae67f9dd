// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/output_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/text.h"

namespace tw {

namespace {

std::string readHolder(int fd)
{
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    return n > 0 ? trimBlanks(std::string(buf, static_cast<size_t>(n))) : std::string();
}

} // namespace

std::string OutputLockName(const std::string &name)
{
    // Names that differ only in letter case name one set of files.
    return "." + toLowerAscii(name) + ".tarnwick-lock";
}

bool OutputLock::take(const std::string &folder, const std::string &name, std::string &error)
{
    release();
    const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + OutputLockName(name);
    // A lock file that goes between our open and our lock (its holder ended) is opened again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            error = "ERROR:\rThe lock file " + path + " could not be made: " + std::strerror(errno) + ".";
            return false;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            error = "ERROR:\rThe lock file " + path + " is not a plain file.";
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const std::string holder = readHolder(fd);
            ::close(fd);
            error = "ERROR:\rAnother run of Tarnwick" + (holder.empty() ? std::string() : " (process " + holder + ")") +
                    " is writing \"" + name + "\" into " + (folder.empty() ? "." : folder) +
                    ".\rWait until it has ended, or choose another file name or output folder.";
            return false;
        }
        struct stat now {};
        if (::lstat(path.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
            ::close(fd);
            continue;
        }
        const std::string pid = std::to_string(::getpid());
        const bool noted =
            ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
        (void)noted; // without its process id, a second run's message names no process
        fd_ = fd;
        path_ = path;
        return true;
    }
    error = "ERROR:\rThe lock file " + path + " keeps changing; another run may be starting.";
    return false;
}

void OutputLock::release()
{
    if (fd_ < 0)
        return;
    // The file goes while it is still locked, so that a run waiting on it opens a new one.
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

} // namespace tw
