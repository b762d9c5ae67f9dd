// MenuStill: the menu picture of a Video CD with several titles, as a segment item for vcdxbuild.
// See options.cpp (helpText) for the command line.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "common/casefold.h"
#include "common/progress.h"
#include "common/regular_file.h"
#include "menu_still.h"
#include "options.h"

namespace fs = std::filesystem;

namespace {

// The temporary output, removed when the program is stopped by a signal.
char g_tempPath[4096];
std::atomic<bool> g_haveTemp{false};

void onSignal(int sig)
{
    if (g_haveTemp.load())
        ::unlink(g_tempPath);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

int fail(const std::string &msg, int code)
{
    std::fflush(stdout);
    std::fprintf(stderr, "MenuStill: %s\n", msg.c_str());
    return code;
}

// Writes all bytes to a new file that no one else can have made or linked: false on any error.
bool writeNew(const fs::path &path, const std::vector<uint8_t> &bytes, std::string &error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = "cannot write " + path.string() + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        done += size_t(n);
    }
    if (::close(fd) != 0) {
        error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    menustill::Options opt;
    std::string error;
    if (args.empty()) {
        std::fputs(menustill::helpText(), stderr);
        return 2;
    }
    if (!menustill::parseOptions(args, opt, error))
        return fail(error + " (see MenuStill --help)", 2);
    if (opt.help) {
        std::fputs(menustill::helpText(), stdout);
        return 0;
    }

    const fs::path output = tw::resolveCaseBlind(opt.output);
    std::error_code ec;
    fs::path dir = output.parent_path();
    if (dir.empty())
        dir = ".";
    if (!fs::is_directory(dir, ec))
        return fail("output folder not found: " + dir.string(), 1);
    if (fs::is_directory(output, ec))
        return fail("output is a folder: " + output.string(), 1);
    for (const auto &t : opt.titles) {
        if (const std::string why = tw::notRegularFile(t.file); !why.empty())
            return fail("the title " + t.file + " " + why, 1);
        if (fs::equivalent(t.file, output, ec))
            return fail("the output would overwrite the title " + t.file, 1);
    }

    const fs::path temp =
        dir / ("." + output.filename().string() + ".menustill-" + std::to_string(::getpid()) + ".part");
    if (temp.string().size() >= sizeof g_tempPath)
        return fail("output path too long: " + output.string(), 1);
    std::strcpy(g_tempPath, temp.c_str());
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        std::signal(sig, onSignal);

    tw::Progress progress;
    progress.report(0);
    std::vector<uint8_t> segment;
    if (!menustill::makeMenuStill(opt, segment, error, [&](double f) { progress.report(f * 0.99); }))
        return fail(error, 1);

    g_haveTemp = true;
    if (!writeNew(temp, segment, error)) {
        fs::remove(temp, ec);
        g_haveTemp = false;
        return fail(error, 1);
    }
    fs::rename(temp, output, ec);
    if (ec) {
        fs::remove(temp, ec);
        g_haveTemp = false;
        return fail("cannot rename the finished menu to " + output.string() + ": " + ec.message(), 1);
    }
    g_haveTemp = false;
    progress.report(1);
    return 0;
}
