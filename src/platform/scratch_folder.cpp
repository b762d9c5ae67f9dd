#include "platform/scratch_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tw {

namespace {

std::string env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? v : "";
}

} // namespace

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
        if (what == "the cache folder") {
            ::mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0700);
            ::mkdir(folder.c_str(), 0700);
        }
        std::string templ = folder + (folder.back() == '/' ? "" : "/") + prefix + "XXXXXX";
        if (::mkdtemp(templ.data())) // mode 0700
            return templ;
        tried += std::string(tried.empty() ? "" : "; ") + folder + " (" + what + "): " + std::strerror(errno);
    }
    error = "Tarnwick cannot make its scratch folder. Tried " + (tried.empty() ? std::string("no folder") : tried) +
            ". Set TMPDIR to a folder you can write to.";
    return {};
}

} // namespace tw
