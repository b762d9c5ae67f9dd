// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/regular_file.h"

namespace fs = std::filesystem;

namespace tw {

std::string notRegularFile(const fs::path &p)
{
    std::error_code ec;
    // Status follows symbolic links; failures go into ec instead of throwing.
    const fs::file_status st = fs::status(p, ec);
    switch (st.type()) {
    case fs::file_type::regular:
        // An empty result means a regular file; any other text is a phrase meant to follow the
        // path in a message.
        return {};
    case fs::file_type::not_found:
        return "does not exist";
    case fs::file_type::directory:
        return "is a folder, not a file";
    case fs::file_type::fifo:
        return "is a FIFO, not a file";
    case fs::file_type::socket:
        return "is a socket, not a file";
    case fs::file_type::block:
    case fs::file_type::character:
        return "is a device, not a file";
    default:
        // Other types land here; a status error adds its message.
        return ec ? "cannot be read: " + ec.message() : "is not a file";
    }
}

} // namespace tw
