// SPDX-License-Identifier: GPL-3.0-or-later
// Checks of a title-set IFO's raw bytes before libdvdread parses them. libdvdread trusts the
// table offsets and counts it reads (a program chain table claiming 300 chains in a table that
// holds two made it crash), so every table it will read must lie inside the file and every
// count must fit its table.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tw {

// IFO files are small (tables of a few kilobytes, time maps of some hundred); anything larger
// is not one.
constexpr uintmax_t kMaxIfoBytes = 16u << 20;

// True when the title-set information header and its program chain table (with every chain's
// program map, cell tables and command table) lie inside `bytes`. Otherwise false, with `why`
// saying what is out of bounds.
bool checkTitleSetIfo(const std::vector<uint8_t> &bytes, std::string &why);

} // namespace tw
