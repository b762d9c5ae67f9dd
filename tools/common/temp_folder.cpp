// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/temp_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tw {

fs::path makePrivateTempFolder(const std::string &prefix, std::string &error)
{
    std::string tried;
    // The empty name stands for /tmp. Unset, empty or relative values are passed over.
    for (const char *var : {"TARNWICK_SCRATCH", "TMPDIR", ""}) {
        const char *v = *var ? std::getenv(var) : "/tmp";
        if (!v || !*v || v[0] != '/')
            continue;
        std::string templ = (fs::path(v) / (prefix + "XXXXXX")).string();
        // mkdtemp fills the XXXXXX in `templ` itself, so `templ` is the folder made.
        if (::mkdtemp(templ.data()))
            return templ;
        // Each failed base is named with its errno text for the message.
        tried += std::string(tried.empty() ? "" : ", ") + v + " (" + std::strerror(errno) + ")";
    }
    error = "cannot create a temporary folder in " + (tried.empty() ? std::string("/tmp") : tried);
    return {};
}

} // namespace tw
