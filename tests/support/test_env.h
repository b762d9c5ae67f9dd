// SPDX-License-Identifier: GPL-3.0-or-later
// Where the tests find the application folder, the generated discs and the sources.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace testenv {

inline std::string var(const char *name, const char *fallback = "")
{
    const char *v = std::getenv(name);
    return v ? v : fallback;
}

// build/app: the program, the CLI and the tools below it.
inline std::filesystem::path appDir()
{
    return var("TARNWICK_APP_DIR");
}

// Folder of the generated DVD-Video folders (see tests/discs/make-test-discs.sh):
// each disc is <discs>/<name>/VIDEO_TS.
inline std::filesystem::path discsDir()
{
    return var("TARNWICK_TEST_DISCS");
}
inline std::filesystem::path disc(const std::string &name)
{
    return discsDir() / name;
}

inline std::filesystem::path sourceDir()
{
    return var("TARNWICK_SOURCE_DIR");
}

// A fresh, empty folder for one test, removed by the caller or left for inspection.
inline std::filesystem::path freshDir(const std::string &name)
{
    auto p = std::filesystem::temp_directory_path() / ("tarnwick-test-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

} // namespace testenv
