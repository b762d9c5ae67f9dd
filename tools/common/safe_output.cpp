// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/safe_output.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <initializer_list>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tw {

namespace {

// Every temporary name has the form "." stem "." random ".part". IsTemporaryNameOf counts the
// suffix as 5 bytes, so this text and that count go together.
constexpr const char kSuffix[] = ".part";
constexpr size_t kRandom = 12;
// This is 19 bytes. With nameMax 255 and a 250-byte final name, 250 + 19 = 269, so the stem is cut
// to 236 and the whole name is exactly 255 bytes.
constexpr size_t kOverhead = 1 + 1 + kRandom + sizeof kSuffix - 1; // "." name "." random ".part"
// Only EEXIST leads to another random name. Any other error ends the attempt at once.
constexpr int kTries = 100;

// ---------------------------------------------------------------- removal on a signal

// The named temporary files of this process, removed by the signal handler. Entries are set
// and cleared by the program; the handler only reads them.
std::array<std::atomic<char *>, 256> g_named{};
// Set by the first call to noteNamed. The handlers are installed at most once per process.
std::atomic<bool> g_handlersSet{false};

void removeNamedAndDie(int sig)
{
    // The handler only loads the pointers and calls unlink. Each string was copied with strdup
    // beforehand, so the handler allocates nothing.
    for (auto &entry : g_named)
        if (const char *p = entry.load())
            ::unlink(p);
    // It restores the default action and raises the signal again. The process then ends with the
    // status it would have had without the handler.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig); // delivered, with its default action, once the handler returns
}

// Handlers for the signals that end a tool, where the program has set none of its own (a tool
// that handles them unwinds, and its objects remove their files).
void setHandlersOnce()
{
    // exchange returns the earlier value, so concurrent or repeated callers return here and only
    // the first one installs handlers.
    if (g_handlersSet.exchange(true))
        return;
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
        struct sigaction old {};
        // A signal is passed over when the program has its own handler, uses SA_SIGINFO, or
        // ignores it (SIG_IGN is not SIG_DFL).
        if (::sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
            continue;
        struct sigaction sa {};
        sa.sa_handler = removeNamedAndDie;
        sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
}

int noteNamed(const fs::path &p)
{
    setHandlersOnce();
    // The path is copied to the heap, so the handler reads a C string that does not depend on the
    // path object's lifetime.
    char *copy = ::strdup(p.c_str());
    if (!copy)
        return -1;
    for (size_t i = 0; i < g_named.size(); ++i) {
        char *none = nullptr;
        // compare_exchange claims only an empty entry. Two callers can never take the same slot.
        if (g_named[i].compare_exchange_strong(none, copy))
            return static_cast<int>(i);
    }
    std::free(copy); // too many at once: this one is only removed by its object
    return -1;
}

void forgetNamed(int &slot)
{
    if (slot < 0)
        return;
    // The entry is cleared before the copy is freed, so the list no longer refers to that string
    // once this returns.
    std::free(g_named[size_t(slot)].exchange(nullptr));
    // Resetting the slot makes a second forgetNamed, from commit and then abandon, do nothing.
    slot = -1;
}

// ---------------------------------------------------------------- names

std::string randomLetters(size_t n)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    unsigned char buf[64];
    while (out.size() < n) {
        const ssize_t got = ::getrandom(buf, sizeof buf, 0);
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            // No random source at all: a name the O_EXCL creation still makes safe.
            out += std::to_string(::getpid()) + std::to_string(::time(nullptr));
            break;
        }
        for (ssize_t i = 0; i < got && out.size() < n; ++i)
            if (buf[i] < 248) // 248 = 4 * 62: no letter more likely than another
                out += kAlphabet[buf[i] % 62];
    }
    // When there is no random source, the process id and time digits can be longer than n. The
    // result is cut to n here.
    return out.substr(0, n);
}

fs::path folderOf(const fs::path &p)
{
    return p.parent_path().empty() ? fs::path(".") : p.parent_path();
}

size_t nameMaxOf(const fs::path &folder)
{
    // pathconf returns -1 on failure. That value, any limit of 19 bytes or less, and any limit of
    // 255 or more all give 255.
    const long m = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return m > long(kOverhead) && m < 255 ? size_t(m) : 255;
}

bool isLetterOrDigit(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string procPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace

std::string TemporaryNameFor(const std::string &finalName, size_t nameMax)
{
    std::string stem = finalName;
    // The stem is only cut when nameMax can hold the overhead. Otherwise the full name is used and
    // creation may fail with ENAMETOOLONG.
    if (nameMax > kOverhead && stem.size() + kOverhead > nameMax)
        stem.resize(nameMax - kOverhead);
    return "." + stem + "." + randomLetters(kRandom) + kSuffix;
}

bool IsTemporaryNameOf(const std::string &candidate, const std::string &finalName)
{
    const size_t n = candidate.size();
    // The name is checked from its end: the ".part" suffix, then a dot 12 bytes before the suffix.
    // ".a.XXXXXXXXXXXX.part" is 20 bytes, and its stem is candidate.substr(1, 1), which is "a".
    if (n <= kOverhead || candidate[0] != '.' || candidate.compare(n - 5, 5, kSuffix) != 0 ||
        candidate[n - 5 - kRandom - 1] != '.')
        return false;
    for (size_t i = n - 5 - kRandom; i < n - 5; ++i)
        if (!isLetterOrDigit(candidate[i]))
            return false;
    const std::string stem = candidate.substr(1, n - kOverhead);
    if (stem == finalName)
        return true;
    // A name cut short to fit the file system: only ever made for a long name.
    return n >= 128 && stem.size() < finalName.size() && finalName.compare(0, stem.size(), stem) == 0;
}

fs::path MakePrivateFolderFor(const fs::path &finalPath, std::string &error)
{
    const fs::path folder = folderOf(finalPath);
    const size_t nameMax = nameMaxOf(folder);
    for (int i = 0; i < kTries; ++i) {
        fs::path p = folder / TemporaryNameFor(finalPath.filename().string(), nameMax);
        // mkdir fails with EEXIST on any existing entry, a symbolic link included. A planted name
        // is therefore never reused.
        if (::mkdir(p.c_str(), 0700) == 0)
            return p;
        if (errno != EEXIST) {
            error = "cannot make a folder in " + folder.string() + ": " + std::strerror(errno);
            return {};
        }
    }
    error = "cannot make a folder in " + folder.string() + ": every name tried was taken";
    return {};
}

// ---------------------------------------------------------------- SafeOutput

SafeOutput::SafeOutput(SafeOutput &&other) noexcept
    : final_(std::move(other.final_)), temp_(std::move(other.temp_)), fd_(other.fd_), slot_(other.slot_),
      committed_(other.committed_)
{
    // The source is marked committed with no descriptor. Its destructor then neither removes nor
    // closes anything that now belongs to this object.
    other.fd_ = -1;
    other.slot_ = -1;
    other.temp_.clear();
    other.committed_ = true;
}

SafeOutput &SafeOutput::operator=(SafeOutput &&other) noexcept
{
    if (this != &other) {
        // The file this object held is discarded before it takes over the other's.
        if (!committed_)
            abandon();
        closeFd();
        final_ = std::move(other.final_);
        temp_ = std::move(other.temp_);
        fd_ = other.fd_;
        slot_ = other.slot_;
        committed_ = other.committed_;
        other.fd_ = -1;
        other.slot_ = -1;
        other.temp_.clear();
        other.committed_ = true;
    }
    return *this;
}

SafeOutput::~SafeOutput()
{
    if (!committed_)
        abandon();
    closeFd();
}

bool SafeOutput::create(const fs::path &finalPath, std::string &error, Kind kind)
{
    // Calling create again on the same object removes the file from the earlier call.
    abandon();
    final_ = finalPath;
    committed_ = false;
    const fs::path folder = folderOf(finalPath);
    if (kind == Kind::Unnamed) {
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
        // Naming it later goes through /proc; without /proc the file is made with a name.
        if (fd_ >= 0 && ::access(procPath(fd_).c_str(), F_OK) == 0)
            return true;
        closeFd();
    }
    const size_t nameMax = nameMaxOf(folder);
    for (int i = 0; i < kTries; ++i) {
        const fs::path p = folder / TemporaryNameFor(finalPath.filename().string(), nameMax);
        fd_ = ::open(p.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0644);
        if (fd_ >= 0) {
            temp_ = p;
            slot_ = noteNamed(p);
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    // errno still holds the last open error. EEXIST here means all 100 names were taken.
    error = "cannot create " + finalPath.string() + ": " +
            (errno == EEXIST ? std::string("every temporary name tried was taken") : std::strerror(errno));
    // Marked committed so the destructor and a later abandon remove nothing.
    committed_ = true; // nothing to remove
    return false;
}

std::string SafeOutput::writePath() const
{
    if (!temp_.empty())
        return temp_.string();
    return fd_ >= 0 ? procPath(fd_) : std::string();
}

bool SafeOutput::write(const void *data, size_t n, std::string &error)
{
    const auto *p = static_cast<const unsigned char *>(data);
    while (n) {
        const ssize_t w = ::write(fd_, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            // A write that returns 0 bytes is reported as ENOSPC rather than retried forever.
            error = "cannot write " + final_.string() + ": " + std::strerror(w < 0 ? errno : ENOSPC);
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

bool SafeOutput::commit(std::string &error, bool removeOldFirst)
{
    if (fd_ < 0 || committed_) {
        error = "cannot name " + final_.string() + ": the file is not open";
        return false;
    }
    auto failed = [&](const std::string &what) {
        error = "cannot name " + final_.string() + ": " + what;
        return false;
    };
    // ENOENT means there is no old file. EISDIR is tolerated so that the rename below reports the
    // folder.
    if (removeOldFirst && ::unlink(final_.c_str()) != 0 && errno != ENOENT && errno != EISDIR)
        return failed(std::strerror(errno));
    if (temp_.empty()) {
        // A file without a name: linked straight to the final name when that is free, else to
        // a fresh temporary name first, which then replaces what has the final name.
        const std::string self = procPath(fd_);
        // Linking the /proc entry with AT_SYMLINK_FOLLOW gives the unnamed file a name. linkat
        // never overwrites, so an existing final name leads to the temporary-name path.
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, final_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno != EEXIST)
                return failed(std::strerror(errno));
            const fs::path folder = folderOf(final_);
            const size_t nameMax = nameMaxOf(folder);
            for (int i = 0; i < kTries && temp_.empty(); ++i) {
                const fs::path p = folder / TemporaryNameFor(final_.filename().string(), nameMax);
                if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, p.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                    temp_ = p;
                    slot_ = noteNamed(p);
                } else if (errno != EEXIST) {
                    return failed(std::strerror(errno));
                }
            }
            if (temp_.empty())
                return failed("every temporary name tried was taken");
        }
    }
    // rename replaces a file or link of the final name in one step. On failure, temp_ and slot_
    // stay set, so abandon or the destructor removes the temporary file.
    if (!temp_.empty() && ::rename(temp_.c_str(), final_.c_str()) != 0)
        return failed(std::strerror(errno)); // the temporary file goes with the object
    // The state is cleared before close. A close error then removes only the final name, and it is
    // not handled twice.
    forgetNamed(slot_);
    temp_.clear();
    committed_ = true;
    const int fd = fd_;
    fd_ = -1;
    // EINTR from close counts as success. Any other close error may mean the data never reached
    // the disk, so the newly named file is removed.
    if (::close(fd) != 0 && errno != EINTR) {
        const int e = errno;
        ::unlink(final_.c_str());
        error = "cannot write " + final_.string() + ": " + std::strerror(e);
        return false;
    }
    return true;
}

void SafeOutput::abandon()
{
    // An unnamed file has no temp_. Closing its descriptor below is enough to make it disappear.
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    forgetNamed(slot_);
    temp_.clear();
    closeFd();
    committed_ = true;
}

void SafeOutput::closeFd()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace tw
