#include "app/bitrate_labels.h"

#include "encode/bitrates.h"
#include "scan/entries.h"

namespace tw {

void UpdateBitrates(MainForm &form)
{
    const std::string &chain = form.Chain.text;
    if (chain.empty() || chain[0] == 'N')
        return;
    // A CD amount that is not a number, or an entry without its braced seconds, leaves the
    // labels as they are.
    const auto amount = ParseNumber(form.xvcd_cd_ammount.text);
    const auto seconds = ChainLengthSeconds(chain);
    if (!amount || !seconds)
        return;
    const Bitrates b = ComputeBitrates(form.xvcd_cd_type.text, *amount, form.encodeing_type.text, *seconds);
    form.xvcd_video_bitrate.text = std::to_string(b.video);
    form.xvcd_audio_bitrate.text = std::to_string(b.audio);
}

} // namespace tw
