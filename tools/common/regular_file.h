// SPDX-License-Identifier: GPL-3.0-or-later
// Inputs that must be plain files. A FIFO, a device or a folder where a file is expected would
// block a reader, give bytes without end, or fail late with a puzzling message.
#pragma once
#include <filesystem>
#include <string>

namespace tw {

// Empty when `p` names an existing regular file (symbolic links followed); otherwise why it
// cannot be read as one: "does not exist", "is a FIFO, not a file", "is a device, not a file",
// "is a folder, not a file", ...
std::string notRegularFile(const std::filesystem::path &p);

} // namespace tw
