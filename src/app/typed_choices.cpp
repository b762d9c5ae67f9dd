// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/typed_choices.h"

#include <algorithm>
#include <vector>

#include "base/text.h"
#include "encode/encoding_choices.h"
#include "scan/entries.h"

namespace tw {

namespace {

// "a, b or c".
std::string listed(const std::vector<std::string> &items)
{
    std::string s;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            s += i + 1 == items.size() ? " or " : ", ";
        s += trimBlanks(items[i]);
    }
    return s;
}

bool isItem(const Control &box, const std::string &text)
{
    return std::any_of(box.items.begin(), box.items.end(),
                       [&](const std::string &item) { return trimBlanks(item) == text; });
}

} // namespace

std::string TypedChoiceRefusal(const MainForm &f)
{
    if (IsNoChain(trimBlanks(f.Chain.text)) || IsNoAudio(trimBlanks(f.Combo4.text)))
        return {};
    // Each list with the label that names it. The chain and audio lists hold what the scan or
    // the info file found; the others have fixed choices.
    const std::pair<const Control *, const Control *> lists[] = {
        {&f.Chain, &f.tprogram_chain},       {&f.Combo1, &f.tvideo_format},
        {&f.Combo2, &f.taspect_ratio},       {&f.Combo4, &f.taudio_track},
        {&f.Combo3, &f.tencoding_quality},   {&f.encodeing_type, &f.tencodeing_type},
        {&f.xvcd_cd_type, &f.txvcd_cd_type}, {&f.xvcd_cd_ammount, &f.txvcd_cd_ammount},
        {&f.filesplit, &f.tfile_split},      {&f.Combo5, &f.Label2},
    };
    for (const auto &[box, label] : lists) {
        if (!box->enabled || box->items.empty())
            continue;
        const std::string text = trimBlanks(box->text);
        if (isItem(*box, text))
            continue;
        // "DVD" is an encoding type the list does not offer but the encoder knows.
        if (box == &f.encodeing_type && ParseEncoderType(text))
            continue;
        // The scan's lists can be long: they are named, not spelt out.
        const bool scanned = box == &f.Chain || box == &f.Combo4;
        return "ERROR:\r" + label->text + " \"" + text + "\" is not one of its choices: " +
               (scanned ? std::string("the entries of its list") : listed(box->items)) + ".\rPick one from the list.";
    }
    return {};
}

bool CheckTypedChoices(MainForm &form)
{
    const std::string refusal = TypedChoiceRefusal(form);
    if (refusal.empty())
        return true;
    form.desktop.messageBox(refusal);
    return false;
}

} // namespace tw
