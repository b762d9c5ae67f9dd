// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/scratch_folder.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {

constexpr time_t kRecordlessAge = 24 * 60 * 60; // a folder without a record, unchanged this long, is dead

std::string env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? v : "";
}

std::string firstLine(const char *path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string bootId()
{
    return firstLine("/proc/sys/kernel/random/boot_id");
}

// The start time of process `pid` (clock ticks since boot; field 22 of its stat), or "" when it
// does not run.
std::string startTime(pid_t pid)
{
    const std::string stat = firstLine(("/proc/" + std::to_string(pid) + "/stat").c_str());
    // pid (comm) state ...: comm may hold blanks and parentheses; field 22 is the 20th after it.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return {};
    std::istringstream rest(stat.substr(close + 1));
    std::string field;
    for (int i = 0; i < 20 && rest >> field; ++i) {
    }
    return rest ? field : std::string();
}

// The process id space this process lives in ("pid:[4026531836]"): an id means the same process
// only within one.
std::string pidSpace()
{
    char buf[64] = {};
    const ssize_t n = ::readlink("/proc/self/ns/pid", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "pid:[?]";
}

// "<pid> <start time> <boot id> <pid space>": who made the folder.
std::string ownerRecord()
{
    const pid_t self = ::getpid();
    return std::to_string(self) + " " + startTime(self) + " " + bootId() + " " + pidSpace() + "\n";
}

// False only when the owner is surely gone: a process of another id space (a container sharing
// the folder) cannot be looked up, and counts as running.
bool ownerRuns(const std::string &record)
{
    std::istringstream in(record);
    long pid = 0;
    std::string start, boot, space;
    if (!(in >> pid >> start >> boot >> space) || pid <= 0)
        return false;
    if (boot != bootId())
        return false;
    if (space != pidSpace())
        return true;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return false;
    return startTime(static_cast<pid_t>(pid)) == start; // else the id was given to another process
}

// Removes everything in the open folder `fd` (closed here); a link is removed, never followed.
void emptyFolder(int fd)
{
    DIR *d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return;
    }
    while (const dirent *e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        const int sub = ::openat(fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
            emptyFolder(sub);
            ::unlinkat(fd, e->d_name, AT_REMOVEDIR);
        } else {
            ::unlinkat(fd, e->d_name, 0);
        }
    }
    ::closedir(d); // closes fd
}

// Removes the entry `name` of the folder `parent` and, for a folder, all it holds.
void removeTree(int parent, const char *name)
{
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(parent, name, 0);
        return;
    }
    emptyFolder(fd);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

// Removes the folders a dead run noted in its scratch folder (open as `scratch`): each only when
// it is still the folder noted.
void removeNotedFolders(int scratch)
{
    const int f = ::openat(scratch, kScratchLeftoversFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (f < 0)
        return;
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(f, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    ::close(f);
    std::istringstream in(text);
    unsigned long long dev = 0, ino = 0;
    std::string path;
    while (in >> dev >> ino && std::getline(in >> std::ws, path)) {
        const size_t slash = path.rfind('/');
        if (path.empty() || path[0] != '/' || slash == std::string::npos || slash + 1 == path.size())
            continue;
        const std::string name = path.substr(slash + 1);
        const int parent = ::open(slash ? path.substr(0, slash).c_str() : "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (parent < 0)
            continue;
        const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == dev && st.st_ino == ino && st.st_uid == ::geteuid()) {
            emptyFolder(fd);
            ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
        } else if (fd >= 0) {
            ::close(fd);
        }
        ::close(parent);
    }
}

// True when `name` looks like <prefix>XXXXXX as mkdtemp makes it.
bool scratchName(const std::string &name, const std::string &prefix)
{
    return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
}

// Writes the owner record into the new folder `folder`, whole or not at all (it is written under
// another name first): a folder seen without one is left alone.
void recordOwner(const std::string &folder)
{
    const std::string record = ownerRecord();
    const std::string part = folder + "/" + kScratchOwnerFile + ".new";
    const int f = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (f < 0)
        return;
    const bool whole = ::write(f, record.data(), record.size()) == static_cast<ssize_t>(record.size());
    if (::close(f) == 0 && whole && ::rename(part.c_str(), (folder + "/" + kScratchOwnerFile).c_str()) == 0)
        return;
    ::unlink(part.c_str());
}

} // namespace

std::vector<std::string> RemoveDeadScratchFolders(const std::string &place, const std::string &prefix)
{
    std::vector<std::string> removed;
    const int dir = ::open(place.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return removed;
    std::vector<std::string> dead;
    if (DIR *d = ::fdopendir(::dup(dir))) {
        while (const dirent *e = ::readdir(d)) {
            const std::string name = e->d_name;
            struct stat st {};
            if (!scratchName(name, prefix) || ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
                continue;
            const int folder = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (folder < 0)
                continue;
            std::string record;
            const int f = ::openat(folder, kScratchOwnerFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (f >= 0) {
                char buf[256];
                const ssize_t n = ::read(f, buf, sizeof buf);
                if (n > 0)
                    record.assign(buf, static_cast<size_t>(n));
                ::close(f);
            }
            struct stat fst {};
            const bool recordless =
                f < 0 && ::fstat(folder, &fst) == 0 && fst.st_mtime + kRecordlessAge < ::time(nullptr);
            ::close(folder);
            if ((f >= 0 && !ownerRuns(record)) || recordless)
                dead.push_back(name);
        }
        ::closedir(d);
    }
    for (const std::string &name : dead) {
        const int folder = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder >= 0) {
            removeNotedFolders(folder);
            ::close(folder);
        }
        removeTree(dir, name.c_str());
        removed.push_back(place + (place.back() == '/' ? "" : "/") + name);
    }
    ::close(dir);
    return removed;
}

bool RememberRunFolder(const std::string &scratch, const std::string &folder)
{
    struct stat st {};
    if (scratch.empty() || folder.empty() || folder[0] != '/' || ::lstat(folder.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode) || folder.find('\n') != std::string::npos)
        return false;
    const std::string line = std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + folder + "\n";
    const int f = ::open((scratch + "/" + kScratchLeftoversFile).c_str(),
                         O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (f < 0)
        return false;
    const bool whole = ::write(f, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    return ::close(f) == 0 && whole;
}

std::string MakeScratchFolder(const std::string &prefix, std::string &error)
{
    std::vector<std::pair<std::string, std::string>> places; // folder, what it is
    const std::string tmp = env("TMPDIR");
    places.push_back({tmp.empty() ? "/tmp" : tmp, tmp.empty() ? "/tmp" : "TMPDIR"});
    places.push_back({env("XDG_RUNTIME_DIR"), "XDG_RUNTIME_DIR"});
    std::string cache = env("XDG_CACHE_HOME");
    if (cache.empty() && !env("HOME").empty())
        cache = env("HOME") + "/.cache";
    places.push_back({cache.empty() ? "" : cache + "/tarnwick", "the cache folder"});

    std::string tried;
    for (const auto &[folder, what] : places) {
        if (folder.empty() || folder[0] != '/')
            continue;
        RemoveDeadScratchFolders(folder, prefix);
        if (what == "the cache folder") {
            ::mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0700);
            ::mkdir(folder.c_str(), 0700);
        }
        std::string templ = folder + (folder.back() == '/' ? "" : "/") + prefix + "XXXXXX";
        if (::mkdtemp(templ.data())) { // mode 0700
            recordOwner(templ);
            return templ;
        }
        tried += std::string(tried.empty() ? "" : "; ") + folder + " (" + what + "): " + std::strerror(errno);
    }
    error = "Tarnwick cannot make its scratch folder. Tried " + (tried.empty() ? std::string("no folder") : tried) +
            ". Set TMPDIR to a folder you can write to.";
    return {};
}

} // namespace tw
