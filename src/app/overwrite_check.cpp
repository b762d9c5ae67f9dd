/*
 * Works out, from the window's state alone, the full paths a run will write under their final
 * names, keeps those already on disk, and words the question put to the user about them.
 * FinalOutputs reads the output folder, input, output type, encoding type and bitrate choices, and
 * asks planEncoderBatch only for how many MPEG parts the encode makes. ExistingFinalOutputs
 * filters that list against the disk, and OverwriteQuestion joins what is left into one message.
 */
#include "app/overwrite_check.h"

#include <filesystem>

#include "base/case_blind.h"
#include "base/text.h"
#include "encode/encoder_batch.h"
#include "run/stage_commands.h"
#include "scan/chosen_discs.h"
#include "scan/entries.h"

namespace tw {

namespace fs = std::filesystem;

std::vector<std::string> FinalOutputs(MainForm &form)
{
    // An output folder with no short form lists nothing; a trailing slash is dropped so every path
    // is joined with exactly one '/'.
    std::string w = form.platform.shortPath(form.Text2.text);
    if (w.empty())
        return {};
    if (w.back() == '/')
        w.pop_back();
    const bool disc = InputIsDisc(form.Text3.text);
    const std::string outputType = form.Combo5.text;
    std::vector<std::string> files;

    // Disc input with "Only Rip Vob's" lists no MPEG: for folder /out and name Movie it gives
    // /out/Movie_1.vob to /out/Movie_9.vob, then /out/Movie.d2v and /out/Movie_1.twk.
    if (disc && outputType == "Only Rip Vob's") {
        // The rip and its info file carry the text of Text1 as it stands.
        const std::string name = form.Text1.text;
        for (int i = 1; i <= 9; ++i)
            files.push_back(w + "/" + name + "_" + std::to_string(i) + ".vob");
        files.push_back(w + "/" + name + ".d2v");
        files.push_back(w + "/" + name + "_1.twk");
        return files;
    }
    // A full run's own info file (Riped_1.twk) is a work file every run into the folder rewrites:
    // it is not the user's output, so it is not asked about.

    const std::string type = trimBlanks(form.encodeing_type.text);
    // The list is still empty here, so a "DVD" encoding asks about nothing.
    if (type == "DVD")
        return files;
    const std::string n = trimBlanks(form.Text1.text);
    EncoderBatchInput in;
    in.encodingType = form.encodeing_type.text;
    in.chainSeconds = ChainLengthSeconds(form.Chain.text);
    in.fileSplit = form.filesplit.text;
    in.cdAmount = form.xvcd_cd_ammount.text;
    in.videoBitrate = form.xvcd_video_bitrate.text;
    in.audioBitrate = form.xvcd_audio_bitrate.text;
    in.videoFormat = trimBlanks(form.Combo1.text);
    in.outputBase = w + "/" + n;
    const EncoderBatchPlan plan = planEncoderBatch(in);
    // A plan with no part count, or one below 1, counts as one part: one part gives Movie.mpg,
    // three give Movie_1.mpg, Movie_2.mpg, Movie_3.mpg.
    const int parts = plan.parts.value_or(1) < 1 ? 1 : plan.parts.value_or(1);
    for (int k = 1; k <= parts; ++k)
        files.push_back(parts == 1 ? w + "/" + n + ".mpg" : w + "/" + n + "_" + std::to_string(k) + ".mpg");
    // The .bin and .cue of each part follow all the MPEG files; DiscImageBase is given only the
    // folder and trimmed name.
    if (outputType == "Make Bin/Cue Image") {
        StageValues v;
        v.workFolder = w;
        v.fileName = n;
        for (int k = 1; k <= parts; ++k) {
            files.push_back(DiscImageBase(v, parts, k) + ".bin");
            files.push_back(DiscImageBase(v, parts, k) + ".cue");
        }
    }
    return files;
}

std::vector<std::string> ExistingFinalOutputs(MainForm &form)
{
    std::vector<std::string> found;
    for (const std::string &f : FinalOutputs(form)) {
        // An error while checking (ec) counts as absent instead of throwing.
        const std::string real = pathCaseBlind(f);
        std::error_code ec;
        if (fs::exists(real, ec))
            found.push_back(real);
    }
    return found;
}

std::string OverwriteQuestion(const std::vector<std::string> &existing)
{
    std::string q = "These files exist:";
    // Each path is indented four spaces; an empty list still gives the heading and the question.
    for (const std::string &f : existing)
        q += "\r    " + f;
    return q + "\rReplace them?";
}

} // namespace tw
