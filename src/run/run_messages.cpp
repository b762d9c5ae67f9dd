// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/run_messages.h"

#include "base/text.h"
#include "run/product_address.h"

namespace tw {

// Image breaks out of the switch, so it, and any value not listed, gets the step 6 caption
// returned after it.
const char *RunStepCaption(RunStepKind step)
{
    switch (step) {
    case RunStepKind::Rip:
        return "Step 1: Ripping Files With vStrip";
    case RunStepKind::FrameServer:
        return "Step 2: Frame Serving with DVD2AVI";
    case RunStepKind::Audio:
        return "Step 3: Normalise and SRC with BeSweet";
    case RunStepKind::BatchList:
        return "Step 4: Create a TMPGEnc .tbe File";
    case RunStepKind::Encode:
        return "Step 5: Encodeing Video With TMPGEnc";
    case RunStepKind::Authoring:
        return "The DVD authoring";
    case RunStepKind::Image:
        break;
    }
    return "Step 6: Creating Bin/Cue Files";
}

std::string RipErrorMessage(Platform &platform)
{
    return std::string("ERROR:\r") +
           " There was a problem ripping the DVD.\r"
           " Please make sure that you have downloaded and installed one of the ASPI Layers\r"
           " from the website (" +
           ProductWebAddress(platform) +
           ") and that you restarted your computer\r"
           " after installing.";
}

// Only MpegFiles and BinCueImage set a note; RipOnly sets just the kind, and any other type leaves
// both kind and note empty.
std::string CompletionMessage(OutputType outputType, const std::string &workFolder)
{
    std::string kind, note;
    if (outputType == OutputType::MpegFiles) {
        kind = "Mpeg File(s) are";
        note = "\r\rNOTE:\r"
               "To burn to CD-R you will need to use a (S)VCD Template in your CD Burning Software.\r"
               "Usually your burning software asks you what kind of CD you want to make,\r"
               "eg Audio, Data CD, so just choose VCD or SVCD (depending on what you made)\r"
               "and then drag your MPEG File across.";
    } else if (outputType == OutputType::BinCueImage) {
        kind = "Bin/Cue Image(s) are";
        note = "\r\rNOTE:\r"
               "To burn to CD-R you will need to select 'Burn From Image' or 'Open File'\r"
               "or something like that from the (usually) File menu in your CD Burning software\r"
               "and load in the CUE file. Then burn to CD-R.\r"
               "Make sure you burn as 'DISK-AT-ONCE (DAO)' and NOT 'TRACK-AT-ONCE (TAO)'.";
    } else if (outputType == OutputType::RipOnly) {
        kind = "Vob File(s) are";
    }
    // The note starts with two '\r', so when present it follows the location after a blank line;
    // trimBlanks gets the folder with its '/' already added.
    return "Process Complete, Your new " + kind + " located in " + trimBlanks(workFolder + "/") + note;
}

std::string DvdCompletionMessage(const std::string &videoTsFolder, long long reencodedKbits, const std::string &image)
{
    std::string m = "Process Complete, Your new DVD-Video Folder is located in " + videoTsFolder;
    if (!image.empty())
        m += "\rand its disc image is " + image;
    m += "\r\rNOTE:\r";
    // Any reencodedKbits of 0 or less takes the not-re-encoded line; a non-empty image adds its
    // own line above and picks the image burn instructions below.
    if (reencodedKbits > 0)
        m += "The film was re-encoded at a video bitrate of " + std::to_string(reencodedKbits) +
             " kbit/s to fit a single-layer DVD.\r";
    else
        m += "The film fits a single-layer DVD as it is, so it was not re-encoded.\r";
    if (!image.empty())
        return m +
               "Burn the image to a DVD-R with your burning software's 'Burn Image' choice,\r"
               "or from a terminal: growisofs -dvd-compat -Z /dev/sr0=" +
               image;
    return m + "Burn the VIDEO_TS folder (with the AUDIO_TS folder beside it) to a DVD-R\r"
               "with your burning software's DVD-Video choice.";
}

std::string StepFailureMessage(const std::string &step, const std::string &tool, const std::string &problem,
                               const std::vector<std::string> &lastWords)
{
    // E.g. step "Step 3", tool "BeSweet", problem P and no last words give "ERROR: Step 3
    // stopped.\rP\rBeSweet printed nothing."; an empty tool stops after P whatever lastWords
    // holds.
    std::string m = "ERROR: " + step + " stopped.\r" + problem;
    if (tool.empty())
        return m;
    if (lastWords.empty())
        return m + "\r" + tool + " printed nothing.";
    m += "\rThe last words of " + tool + ":";
    for (const auto &w : lastWords)
        m += "\r    " + w;
    return m;
}

int ProgressPercent(const std::string &line)
{
    const std::string t = trimBlanks(line);
    // Walks back from the '%' at pct over ASCII digits; no digit, or more than three, gives -1, so
    // stoi only sees 1 to 3 digits, and a value above 100, such as 142, is rejected too.
    auto digitsBefore = [&](size_t pct) {
        size_t b = pct;
        while (b > 0 && t[b - 1] >= '0' && t[b - 1] <= '9')
            --b;
        if (b == pct || pct - b > 3)
            return -1;
        const int n = std::stoi(t.substr(b, pct - b));
        return n <= 100 ? n : -1;
    };
    // A trimmed "progress: 42%" passes because its one '%' ends the line, and the two digits
    // before it give 42; "progress: 5% of 10%" fails the find check.
    if (t.rfind("progress: ", 0) == 0 && t.size() > 10 && t.back() == '%' && t.find('%') == t.size() - 1)
        return digitsBefore(t.size() - 1);
    // A vcdxbuild line must end with "%)", and the size check keeps the compare in range:
    // "#scan[x]: 3/10 ( 42%)" gives 42, while "( 42 %)" has no digit just before '%' and gives -1.
    if ((t.rfind("#scan[", 0) == 0 || t.rfind("#write[", 0) == 0) && t.size() > 3 &&
        t.compare(t.size() - 2, 2, "%)") == 0)
        return digitsBefore(t.size() - 2);
    return -1;
}

std::string StoppedMessage(const std::vector<std::string> &kept)
{
    // An empty list gets its own second line instead of an empty "Kept:" heading.
    if (kept.empty())
        return "Conversion stopped\rNo file of this run was kept.";
    std::string m = "Conversion stopped\rKept:";
    for (const auto &k : kept)
        m += "\r    " + k;
    return m;
}

} // namespace tw
