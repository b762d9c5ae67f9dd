// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/chosen_discs.h"

#include <algorithm>

#include "common/disc_image.h"
#include "platform/platform.h"
#include "scan/drive_detect.h"

namespace tw {

namespace {

const char *kApp = "Tarnwick108";
const char *kGroup = "ChosenDiscs";

std::string &chosen()
{
    static std::string root;
    return root;
}

std::string key(int i)
{
    return "Disc" + std::to_string(i);
}

std::string trimmed(const std::string &s)
{
    // Only spaces are trimmed; a text of spaces alone gives "".
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

} // namespace

std::string ChosenPathDiscRoot(const std::string &path)
{
    const std::string root = discRootOf(path);
    // A root that holds no DVD-Video is refused with "", just as a path with no root is.
    return !root.empty() && HoldsDvdVideo(root) ? root : std::string();
}

void ChooseDisc(Platform &platform, const std::string &root)
{
    chosen() = root;
    std::vector<std::string> list = RememberedDiscs(platform);
    // Removing the root before inserting it keeps it once: with A, B, C remembered, choosing B
    // gives B, A, C.
    list.erase(std::remove(list.begin(), list.end(), root), list.end());
    list.insert(list.begin(), root);
    list.resize(std::min<size_t>(list.size(), kRememberedDiscs));
    // All eight keys are written, those past the list's end as "", so no older entry outlives the
    // cut.
    for (int i = 1; i <= kRememberedDiscs; ++i)
        platform.saveSetting(kApp, kGroup, key(i), i <= int(list.size()) ? list[i - 1] : std::string());
}

std::string ChosenDisc()
{
    return chosen();
}

void ClearChosenDisc()
{
    chosen().clear();
}

std::vector<std::string> RememberedDiscs(Platform &platform)
{
    std::vector<std::string> list;
    for (int i = 1; i <= kRememberedDiscs; ++i) {
        const std::string root = platform.getSetting(kApp, kGroup, key(i), "");
        // Empty keys and repeats are dropped, so each root keeps its most recent place.
        if (!root.empty() && std::find(list.begin(), list.end(), root) == list.end())
            list.push_back(root);
    }
    return list;
}

std::string InputFromText(Platform &platform, const std::string &root)
{
    if (root.empty() || root == "-")
        return "DVD-ROM DRIVE";
    const auto remembered = RememberedDiscs(platform);
    const auto drives = platform.drives();
    const bool standIn =
        std::any_of(drives.begin(), drives.end(), [&](const Drive &d) { return d.standIn && d.root == root; });
    // Any other root (not the chosen disc, not remembered, and not the root of a drive whose
    // standIn flag is set) is shown as a disc in a drive.
    if (!standIn && root != ChosenDisc() && std::find(remembered.begin(), remembered.end(), root) == remembered.end())
        return "DVD-ROM DRIVE";
    std::string shown = root;
    // Trailing slashes go but a lone "/" stays, so "/media/film/" shows as "/media/film".
    while (shown.size() > 1 && shown.back() == '/')
        shown.pop_back();
    return shown;
}

bool InputIsDisc(const std::string &text3)
{
    const std::string t = trimmed(text3);
    // Fewer than four characters cannot end in ".twk", so such a text, "" included, counts as a
    // disc.
    if (t.size() < 4)
        return true;
    std::string ext = t.substr(t.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext != ".twk";
}

} // namespace tw
