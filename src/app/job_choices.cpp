/*
 * Builds a job's texts from what the window shows, putting each given command-line choice in its
 * place. The name goes through the file-name normalising, and the bitrates are worked out again
 * only when a choice the window would react to is given.
 */
#include "app/job_choices.h"

#include "app/bitrate_labels.h"
#include "run/file_name.h"

namespace tw {

JobTexts ChosenJobTexts(JobTexts t, const JobChoices &c)
{
    // An absent choice leaves the shown text as it is.
    auto take = [](std::string &text, const std::optional<std::string> &choice) {
        if (choice)
            text = *choice;
    };
    take(t.chain, c.chain);
    take(t.audio, c.audio);
    take(t.format, c.format);
    take(t.aspect, c.aspect);
    take(t.quality, c.quality);
    take(t.encoding, c.encoding);
    take(t.cdType, c.cdType);
    take(t.cdAmount, c.cdAmount);
    take(t.split, c.split);
    take(t.folder, c.folder);
    if (c.name)
        t.name = NormaliseFileName(*c.name);
    take(t.output, c.output);
    // These two are set whatever was given: temp files are deleted unless keepTemp, and shut-down
    // is always off.
    t.deleteTemp = !c.keepTemp;
    t.shutDown = false;

    // The window works the bitrates out again when one of these is picked.
    const bool picked =
        c.encoding || c.cdType || c.cdAmount || (c.output && ParseOutputType(*c.output) != OutputType::RipOnly);
    if (picked) {
        // When LabelBitrates gives no rates, the shown bitrates stay.
        if (const auto b = LabelBitrates(t.chain, t.cdType, t.cdAmount, t.encoding)) {
            t.videoBitrate = std::to_string(b->video);
            t.audioBitrate = std::to_string(b->audio);
        }
    }
    return t;
}

} // namespace tw
