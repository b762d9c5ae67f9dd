// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/convert_job.h"

#include "base/text.h"
#include "encode/bitrates.h"
#include "run/file_name.h"
#include "run/run_messages.h"
#include "scan/drive_detect.h"
#include "scan/entries.h"

namespace tw::cli {

namespace {

// The job of the options, read one group at a time; the first refusal or usage error stops it.
class OptionReader {
public:
    // `in` is not const because chain() describes the chosen chain in place, inside the scan, for
    // audio() and picture() to read.
    OptionReader(Platform &platform, const ConvertOptions &o, ConvertInput &in) : p(platform), o(o), in(in) {}
    CliJob build();

private:
    bool chain();
    bool audio();
    void picture();
    void encode();
    void output();
    // Only the first refusal is kept, so later groups may call this freely without hiding the
    // reason the job first failed.
    void refuse(const std::string &text)
    {
        if (r.build.refusal.empty())
            r.build.refusal = text;
    }
    // Either kind of failure stops the build: a refusal gives exit 1 later, a usage error gives 2.
    bool failed() const { return !r.build.ok() || !r.usageError.empty(); }

    Platform &p;
    const ConvertOptions &o;
    ConvertInput &in;
    CliJob r;
    // Points into in.scan.chains. It stays null when the scan has no chain matching the entry, as
    // with an info file, which comes without a scan.
    ScannedChain *described = nullptr; // the disc's chosen chain
};

bool OptionReader::chain()
{
    ConversionJob &j = r.build.job;
    std::vector<std::string> items;
    for (const auto &c : in.scan.chains)
        items.push_back(ChainEntry(c));
    std::string entry = !in.infoFile.empty()    ? in.infoLines[0]
                        : in.scan.chosenChain() ? ChainEntry(*in.scan.chosenChain())
                                                : std::string();
    if (o.chain && !CheckListChoice("--chain", *o.chain, items, entry, r.usageError))
        return false;
    if (IsNoChain(trimBlanks(entry))) {
        refuse(kNoChainMessage);
        return false;
    }
    const auto typed = ChainFromEntry(entry);
    if (!typed) {
        refuse(NotAChoiceMessage("Program Chain", trimBlanks(entry), "a chain of the disc's scan"));
        return false;
    }
    described = in.scan.find(typed->titleSet, typed->number);
    // Describing a chain is deferred until it is chosen and done once per chain. It fills in the
    // audio and picture that audio() and picture() read through `described`.
    if (described && !described->described)
        DescribeChain(p, in.scan.root, *described);
    // Without a scanned chain the parsed entry itself gives the choice, which is how an info
    // file's chain gets into the job.
    j.chain = ChainChoiceOf(described ? *described : *typed);
    return true;
}

bool OptionReader::audio()
{
    std::vector<std::string> items;
    std::string entry;
    if (!in.infoFile.empty()) {
        entry = in.infoLines[3];
    } else {
        items = described ? AudioEntries(*described) : std::vector<std::string>{};
        if (items.empty())
            items = {kNoAudio}; // as the window's list offers it
        entry = described && described->audioSection ? items.front() : std::string();
    }
    if (o.audio && !CheckListChoice("--audio", *o.audio, items, entry, r.usageError))
        return false;
    // Choosing the no-audio entry, by default or by --audio, refuses the job, since nothing can be
    // encoded without a track.
    if (IsNoAudio(trimBlanks(entry))) {
        refuse(kNoAudioMessage);
        return false;
    }
    const auto typed = AudioFromEntry(entry);
    if (!typed) {
        refuse(NotAChoiceMessage("Audio Track", trimBlanks(entry), "an audio track of the chain"));
        return false;
    }
    r.build.job.audio = *typed;
    return true;
}

// The defaults are kNoDvdVob unless the info file or a described chain with a video line gives
// texts. Then --format and --aspect replace them, and both texts are trimmed before the exact
// match. The format is checked first, so an aspect refusal appears only with a valid format.
// Neither job field is set unless both match.
void OptionReader::picture()
{
    ConversionJob &j = r.build.job;
    // What the window would show: the info file's texts, or the described chain's picture.
    std::string format = kNoDvdVob, aspect = kNoDvdVob;
    if (!in.infoFile.empty()) {
        format = in.infoLines[1];
        aspect = in.infoLines[2];
    } else if (described && described->videoLine) {
        format = TextOf(VideoFormatChoices(), described->format);
        aspect = AspectBoxText(described->format, described->aspect);
    }
    format = trimBlanks(o.format.value_or(format));
    aspect = trimBlanks(o.aspect.value_or(aspect));
    const auto f = ChoiceOf(VideoFormatChoices(), format);
    const auto a = ChoiceOf(AspectRatioChoices(), aspect);
    if (!f)
        refuse(NotAChoiceMessage("Video Format", format, ChoicesText(VideoFormatChoices())));
    else if (!a)
        refuse(NotAChoiceMessage("Aspect Ratio", aspect, ChoicesText(AspectRatioChoices())));
    else {
        j.format = *f;
        j.aspect = *a;
    }
}

// The options' values are the choices' own texts (convert_options.h checked them).
template <class E> E chosen(const ChoiceList<E> &list, const std::optional<std::string> &text, E fallback)
{
    return text ? ChoiceOf(list, *text).value_or(fallback) : fallback;
}

// For rip-only output the function returns right after the output kind, so quality, type, split
// and the CD fields keep the job's own values.
void OptionReader::encode()
{
    ConversionJob &j = r.build.job;
    j.output = chosen(OutputTypeChoices(), o.output, OutputType::MpegFiles);
    if (j.ripOnly())
        return; // a disc's VOB files only: nothing is encoded
    j.quality = chosen(QualityChoices(), o.quality, Quality::Normal);
    j.encoding = chosen(EncoderTypeChoices(), o.type, EncoderType::VCD);
    j.split = chosen(FileSplitChoices(), o.split, FileSplit::None);
    // Only the extended types get a CD size, a CD count and computed bitrates. These depend on the
    // chain's length, so chain() must have run first.
    if (!IsExtendedType(j.encoding))
        return;
    j.cdSize = chosen(CdSizeChoices(), o.cdType, CdSize::Min74);
    // std::stoi throws on text that does not start with a number; the amount is used as given.
    j.cdCount = o.cdAmount ? std::stoi(*o.cdAmount) : 1;
    const Bitrates b = ComputeBitrates(j.cdSize, j.cdCount, j.encoding, j.chain.seconds());
    j.videoKbits = b.video;
    j.audioKbits = b.audio;
}

void OptionReader::output()
{
    ConversionJob &j = r.build.job;
    const std::string folderText = o.folder.value_or(in.folder);
    const auto folder = JobFolder(p, folderText);
    if (!folder) {
        refuse(FolderGoneMessage(folderText));
        return;
    }
    j.folder = *folder;
    const std::string label = !in.infoFile.empty() ? in.infoLines[4] : in.scan.label;
    j.name = trimBlanks(o.name ? NormaliseFileName(*o.name) : label);
    if (!IsPlainFileName(j.name))
        refuse(kFileNameRefused);
    j.keepTemp = o.keepTemp;
    j.shutDown = false; // the computer is never shut down from the command line
    if (j.inputIsDisc()) {
        j.discRoot = in.scan.root;
        // A disc job also needs its root to still hold a DVD-Video; otherwise it is refused.
        if (!HoldsDvdVideo(j.discRoot))
            refuse(kNoDvdDiscMessage);
    }
}

// chain() and audio() stop the build at once; picture()'s result is checked through failed().
// encode() and output() then both run, and output()'s refusals are simply recorded.
CliJob OptionReader::build()
{
    r.build.job.infoFile = in.infoFile;
    if (!chain() || !audio())
        return r;
    picture();
    if (failed())
        return r;
    encode();
    output();
    return r;
}

} // namespace

// A new reader for each call, so no refusal or chosen chain is carried over from an earlier build.
CliJob BuildCliJob(Platform &platform, const ConvertOptions &options, ConvertInput &input)
{
    return OptionReader(platform, options, input).build();
}

} // namespace tw::cli
