// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/file_name.h"

#include "base/text.h"

namespace tw {

const char *const kFileNameRefused =
    "That File Name Can Not Be Used\r"
    "A file name may not contain \"/\", \"\\\", \"..\" or control characters, may not be \".\", "
    "and may have at most 238 bytes.\r"
    "The previous name has been kept.";
const char *const kFileNameEmpty = "Please Enter A File Name\r"
                                   "The previous name has been kept.";

namespace {

// Only the space counts as blank. A tab is kept, and IsPlainFileName then refuses it as a control
// character.
bool isBlank(char c)
{
    return c == ' ';
}

} // namespace

std::string NormaliseFileName(const std::string &typed)
{
    size_t b = 0, e = typed.size();
    while (b < e && isBlank(typed[b]))
        ++b;
    while (e > b && isBlank(typed[e - 1]))
        --e;
    std::string n = typed.substr(b, e - b);
    // ".MPG" is dropped before ".MPEG". So "clip.mpeg.MPG" gives "clip.mpeg", then "clip", while
    // "clip.mpg.mpeg" keeps its ".mpg".
    if (endsWithCaseBlind(n, ".MPG"))
        n.resize(n.size() - 4);
    if (endsWithCaseBlind(n, ".MPEG"))
        n.resize(n.size() - 5);
    return n;
}

bool IsPlainFileName(const std::string &name)
{
    // ".." is refused anywhere in the name, so "a..b" fails too.
    if (name.empty() || name == "." || name.find("..") != std::string::npos || name.size() > kMaxFileNameBytes)
        return false;
    // The bytes are read as unsigned, so bytes of 128 and above (UTF-8 letters) pass; only codes
    // below 32, 127 and the two slashes are refused.
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 32 || c == 127)
            return false;
    return true;
}

} // namespace tw
