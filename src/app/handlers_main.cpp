// SPDX-License-Identifier: GPL-3.0-or-later
// The handlers of the main window's own choices and of the About window.
#include "app/about.h"
#include "app/bitrate_labels.h"
#include "app/handlers.h"
#include "app/rules.h"
#include "encode/bitrates.h"

namespace tw {

// These handlers only forward; every change to the window happens in the rule or action they call.
void Command2_Click(MainForm &form)
{
    ShowHelp(form);
}
void Command3_Click(MainForm &form)
{
    ShowAbout(form);
}
void Command5_Click(MainForm &form)
{
    ChooseOutputFolder(form);
}
void Combo5_Click(MainForm &form)
{
    ApplyOutputTypeRule(form);
}
void encodeing_type_Click(MainForm &form)
{
    ApplyEncodingTypeRule(form);
}
// Both CD choices take the same path: the labels are worked out again from all four texts, not
// only the one picked.
void xvcd_cd_type_Click(MainForm &form)
{
    UpdateBitrates(form);
}
void xvcd_cd_ammount_Click(MainForm &form)
{
    UpdateBitrates(form);
}
void Text1_Validate(MainForm &form, const std::string &previousName)
{
    // previousName is passed on so that a refused name can be put back into Text1.
    CheckFileName(form, previousName);
}

void About_Label5_Click(MainForm &form)
{
    // The address is read from the settings at each click, so a changed setting applies at once.
    form.desktop.navigate(AboutWebAddress(form.platform));
}
void About_Picture2_Click(MainForm &form)
{
    form.desktop.navigate(AboutDonationAddress(form.platform));
}
void About_Command1_Click(MainForm &form)
{
    CloseAbout(form);
}

} // namespace tw
