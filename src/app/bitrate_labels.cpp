// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/bitrate_labels.h"

#include "base/text.h"
#include "scan/entries.h"

namespace tw {

std::optional<Bitrates> LabelBitrates(const std::string &chain, const std::string &cdType, const std::string &cdAmount,
                                      const std::string &encodingType)
{
    // The test looks at the raw first character, so an entry that starts with a blank is not taken
    // as "no chain" here.
    if (chain.empty() || chain[0] == 'N')
        return std::nullopt;
    const auto amount = ParseNumber(cdAmount);
    const auto seconds = ChainLengthSeconds(chain);
    if (!amount || !seconds)
        return std::nullopt;
    // The labels take the type's text exactly as it stands: one with blanks around it names none.
    const std::optional<EncoderType> type =
        encodingType == trimBlanks(encodingType) ? ParseEncoderType(encodingType) : std::nullopt;
    // An encoding type that does not parse, or has blanks around it, still gives rates:
    // ComputeBitrates gets an empty type instead of the call being refused.
    return ComputeBitrates(cdType, *amount, type, *seconds);
}

void UpdateBitrates(MainForm &form)
{
    const auto b =
        LabelBitrates(form.Chain.text, form.xvcd_cd_type.text, form.xvcd_cd_ammount.text, form.encodeing_type.text);
    // Without rates both labels keep what they show; they are never blanked here.
    if (!b)
        return;
    form.xvcd_video_bitrate.text = std::to_string(b->video);
    form.xvcd_audio_bitrate.text = std::to_string(b->audio);
}

} // namespace tw
