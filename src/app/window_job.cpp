// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_job.h"

#include <algorithm>

#include "base/numbers.h"
#include "base/text.h"
#include "run/file_name.h"
#include "run/run_messages.h"
#include "scan/chosen_discs.h"
#include "scan/drive_detect.h"
#include "scan/entries.h"

namespace tw {

namespace {

// The window's boxes as they are read, with the refusal of the first that is none of its choices.
class WindowReader {
public:
    explicit WindowReader(MainForm &form) : f(form) {}

    JobBuild build();

private:
    // The value of a box with a fixed list of choices, refusing any other text.
    template <class E> std::optional<E> choice(const Control &box, const char *label, const ChoiceList<E> &list)
    {
        const auto v = ChoiceOf(list, trimBlanks(box.text));
        if (!v)
            refuse(NotAChoiceMessage(label, trimBlanks(box.text), ChoicesText(list)));
        return v;
    }
    // A list the scan or an info file filled: the text must be one of its items when it has any.
    bool inList(const Control &box, const char *label)
    {
        const std::string t = trimBlanks(box.text);
        const bool found = box.items.empty() || std::any_of(box.items.begin(), box.items.end(),
                                                            [&](const std::string &i) { return trimBlanks(i) == t; });
        if (!found)
            refuse(NotAChoiceMessage(label, t, "the items of its list"));
        return found;
    }
    void refuse(const std::string &text)
    {
        if (b.refusal.empty())
            b.refusal = text;
    }
    bool input();
    void picture();
    void encode();
    void output();
    void disc();

    MainForm &f;
    JobBuild b;
};

bool WindowReader::input()
{
    ConversionJob &j = b.job;
    if (IsNoChain(trimBlanks(f.Chain.text))) {
        refuse(kNoChainMessage);
        return false;
    }
    if (IsNoAudio(trimBlanks(f.Combo4.text))) {
        refuse(kNoAudioMessage);
        return false;
    }
    if (!inList(f.Chain, "Program Chain") || !inList(f.Combo4, "Audio Track"))
        return false;
    const auto chain = ChainFromEntry(f.Chain.text);
    const auto audio = AudioFromEntry(f.Combo4.text);
    if (!chain) {
        refuse(NotAChoiceMessage("Program Chain", trimBlanks(f.Chain.text), "a chain of the disc's scan"));
        return false;
    }
    if (!audio) {
        refuse(NotAChoiceMessage("Audio Track", trimBlanks(f.Combo4.text), "an audio track of the chain"));
        return false;
    }
    // The scan's own record of the chain, where it has one (its chapters, its size).
    const ScannedChain *scanned = f.discScan.find(chain->titleSet, chain->number);
    j.chain = ChainChoiceOf(scanned && scanned->length == chain->length ? *scanned : *chain);
    j.audio = *audio;
    if (!InputIsDisc(f.Text3.text))
        j.infoFile = trimBlanks(f.Text3.text);
    return true;
}

void WindowReader::picture()
{
    ConversionJob &j = b.job;
    if (const auto v = choice(f.Combo1, "Video Format", VideoFormatChoices()))
        j.format = *v;
    if (const auto v = choice(f.Combo2, "Aspect Ratio", AspectRatioChoices()))
        j.aspect = *v;
}

void WindowReader::encode()
{
    ConversionJob &j = b.job;
    if (j.ripOnly())
        return; // a disc's VOB files only: nothing is encoded
    if (const auto v = choice(f.Combo3, "Encoding Quality", QualityChoices()))
        j.quality = *v;
    if (const auto v = choice(f.encodeing_type, "Encoding Type", EncoderTypeChoices()))
        j.encoding = *v;
    if (!b.ok())
        return;
    if (j.encoding == EncoderType::VCD || j.encoding == EncoderType::SVCD) {
        if (const auto v = choice(f.filesplit, "File Split", FileSplitChoices()))
            j.split = *v;
    }
    if (!IsExtendedType(j.encoding))
        return;
    if (const auto v = choice(f.xvcd_cd_type, "X(S)VCD CD Type", CdSizeChoices()))
        j.cdSize = *v;
    static const ChoiceList<int> amounts = {{1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"}};
    if (const auto v = choice(f.xvcd_cd_ammount, "X(S)VCD CD Amount", amounts))
        j.cdCount = *v;
    const auto video = wholeNumber(f.xvcd_video_bitrate.text), audio = wholeNumber(f.xvcd_audio_bitrate.text);
    if (!video || *video <= 0 || !audio || *audio <= 0) {
        refuse("ERROR:\rThe video bitrate \"" + trimBlanks(f.xvcd_video_bitrate.text) + "\" or the audio bitrate \"" +
               trimBlanks(f.xvcd_audio_bitrate.text) + "\" is not a whole number above 0.");
        return;
    }
    j.videoKbits = *video;
    j.audioKbits = *audio;
}

void WindowReader::output()
{
    ConversionJob &j = b.job;
    if (!b.ok())
        return;
    const auto folder = JobFolder(f.platform, f.Text2.text);
    if (!folder) {
        refuse(FolderGoneMessage(f.Text2.text));
        return;
    }
    j.folder = *folder;
    j.name = trimBlanks(f.Text1.text);
    if (!IsPlainFileName(j.name))
        refuse(kFileNameRefused);
    j.keepTemp = !f.deletetempfiles.checked;
    j.shutDown = f.shutdownwhendone.checked;
}

void WindowReader::disc()
{
    ConversionJob &j = b.job;
    if (!b.ok() || !j.inputIsDisc())
        return;
    // The disc the scan read; without a scan (a chain typed in), the disc the drive search finds.
    j.discRoot = f.discScan.found() ? f.discScan.root : FindDvdDrive(f.platform);
    if (j.discRoot == "-" || !HoldsDvdVideo(j.discRoot))
        refuse(kNoDvdDiscMessage);
}

JobBuild WindowReader::build()
{
    if (!input())
        return b;
    // The output type first: it decides which of the other boxes the run reads.
    if (const auto v = choice(f.Combo5, "Output Type", OutputTypeChoices()))
        b.job.output = *v;
    picture();
    encode();
    output();
    disc();
    return b;
}

} // namespace

JobBuild BuildWindowJob(MainForm &form)
{
    return WindowReader(form).build();
}

} // namespace tw
