// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/rules.h"

#include <cctype>
#include <filesystem>
#include <initializer_list>

#include "app/bitrate_labels.h"
#include "base/case_blind.h"
#include "base/text.h"
#include "encode/bitrates.h"
#include "run/conversion_job.h"
#include "run/file_name.h"

namespace fs = std::filesystem;

namespace tw {

namespace {

void setEnabled(std::initializer_list<Control *> controls, bool enabled)
{
    for (auto *c : controls)
        c->enabled = enabled;
}

// The encoding-type rule's states: CD choices for the X types, a split for VCD and SVCD, bitrates
// shown for every type. An unknown type leaves every control as it was.
void applyEncodingStates(MainForm &f)
{
    // A text ParseEncoderType does not recognise gives no value, hence the early return.
    const std::optional<EncoderType> type = ParseEncoderType(f.encodeing_type.text);
    if (!type)
        return;
    const bool cd = type == EncoderType::XVCD || type == EncoderType::XSVCD;
    // Bitrate displays are enabled for every known type, so only cd and split vary: XSVCD enables
    // the CD type and amount and disables the split, SVCD does the reverse.
    const bool rates = true;
    const bool split = type == EncoderType::VCD || type == EncoderType::SVCD;
    setEnabled({&f.txvcd_cd_type, &f.xvcd_cd_type, &f.txvcd_cd_ammount, &f.xvcd_cd_ammount}, cd);
    setEnabled({&f.txvcd_video_bitrate, &f.xvcd_video_bitrate, &f.txvcd_audio_bitrate, &f.xvcd_audio_bitrate}, rates);
    setEnabled({&f.filesplit, &f.tfile_split}, split);
}

} // namespace

void ApplyOutputTypeRule(MainForm &f)
{
    // Under "Only Rip Vob's" the bitrates are not worked out again, since the encoding controls
    // are about to be disabled; the enabled states follow either way.
    if (ChoiceOf(OutputTypeChoices(), f.Combo5.text) != OutputType::RipOnly)
        UpdateBitrates(f);
    ApplyChoiceStates(f);
}

void ApplyEncodingTypeRule(MainForm &f)
{
    // Bitrates are updated even for a type applyEncodingStates does not know.
    UpdateBitrates(f);
    applyEncodingStates(f);
}

void ApplyChoiceStates(MainForm &f)
{
    // Rip-only disables the whole encoding group, quality and type included; otherwise the type
    // rule sets the CD, bitrate and split states and quality and type are enabled again.
    if (ChoiceOf(OutputTypeChoices(), f.Combo5.text) == OutputType::RipOnly) {
        setEnabled({&f.txvcd_cd_type, &f.xvcd_cd_type, &f.txvcd_cd_ammount, &f.xvcd_cd_ammount, &f.txvcd_video_bitrate,
                    &f.xvcd_video_bitrate, &f.txvcd_audio_bitrate, &f.xvcd_audio_bitrate, &f.filesplit, &f.tfile_split,
                    &f.tencoding_quality, &f.tencodeing_type, &f.Combo3, &f.encodeing_type},
                   false);
        return;
    }
    applyEncodingStates(f);
    setEnabled({&f.tencoding_quality, &f.tencodeing_type, &f.Combo3, &f.encodeing_type}, true);
}

void CheckFileName(MainForm &f, const std::string &previousName)
{
    const std::string name = NormaliseFileName(f.Text1.text);
    // The window is refreshed before the message box so it already shows previousName restored.
    if (name.empty() || !IsPlainFileName(name)) {
        f.Text1.text = previousName;
        f.Refresh();
        f.desktop.messageBox(name.empty() ? kFileNameEmpty : kFileNameRefused);
        return;
    }
    f.Text1.text = name;
    // The folder is searched in short form without its trailing slash; an empty folder is searched
    // as "/".
    std::string folder = f.platform.shortPath(f.Text2.text);
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    // Only <name>.mpg is looked for, case-blind; after the message the name becomes "Movie".
    if (findInFolderCaseBlind(folder.empty() ? "/" : folder, name + ".mpg")) {
        f.Refresh();
        f.desktop.messageBox("File Already Exists");
        f.Text1.text = "Movie";
    }
}

void ChooseOutputFolder(MainForm &f)
{
    // The picker opens at the current output folder.
    const std::string chosen = f.desktop.browseForFolder("Select Output/Temp Folder", trimBlanks(f.Text2.text));
    // Cancelling the picker gives an empty answer and leaves Text2 as it was.
    if (chosen.empty())
        return;
    const std::string s = f.platform.shortPath(chosen);
    // A folder that has gone between the choice and now has no short form: keep the old one.
    if (!s.empty())
        f.Text2.text = s;
}

void ShowHelp(MainForm &f)
{
    f.desktop.navigate("help/help.html");
}

void ShowAbout(MainForm &f)
{
    // The flag alone changes nothing on screen, so each of these pushes the state at once.
    f.About.visible = true;
    f.Refresh();
}

void CloseAbout(MainForm &f)
{
    f.About.visible = false;
    f.Refresh();
}

void ShowScanWindow(MainForm &f)
{
    // The early returns skip the refresh when nothing would change.
    if (f.Scan.visible)
        return;
    f.Scan.visible = true;
    f.Refresh();
}

void HideScanWindow(MainForm &f)
{
    if (!f.Scan.visible)
        return;
    f.Scan.visible = false;
    f.Refresh();
}

} // namespace tw
