// SPDX-License-Identifier: GPL-3.0-or-later
// A private temporary folder (mode 0700) for a tool's own short-lived files.
#pragma once
#include <filesystem>
#include <string>

namespace tw {

// Makes <base>/<prefix>XXXXXX in the first usable base: the run's scratch folder
// (TARNWICK_SCRATCH), then TMPDIR, then /tmp. A base that is unset, missing or not writable is
// passed over, so no folder is ever made relative to the current folder. Returns an empty path,
// with `error` naming the folders tried, when none can be used.
std::filesystem::path makePrivateTempFolder(const std::string &prefix, std::string &error);

} // namespace tw
