// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include "app/handlers.h"
#include "app/rules.h"
#include "app/scan_controller.h"
#include "app/start_input.h"
#include "base/text.h"
#include "scan/chain_scan.h"

namespace tw {

namespace {

// The choices that stay locked while the first scan runs.
constexpr Control MainForm::*kLockedDuringScan[] = {
    &MainForm::Chain,    &MainForm::Text1,    &MainForm::Combo1,   &MainForm::Combo2,    &MainForm::Combo3,
    &MainForm::Combo4,   &MainForm::Command1, &MainForm::Command2, &MainForm::Command3,  &MainForm::Command4,
    &MainForm::Command5, &MainForm::Command6, &MainForm::Combo5,   &MainForm::filesplit,
};

} // namespace

const RememberedKey kRememberedKeys[7] = {
    {"MotionSearch", &MainForm::Combo3, true},           {"OutputTempFolder", &MainForm::Text2, true},
    {"FileSplitvar", &MainForm::filesplit, true},        {"OutputType", &MainForm::Combo5, true},
    {"EncodeingType", &MainForm::encodeing_type, false}, {"XVCDType", &MainForm::xvcd_cd_type, false},
    {"XVCDAmmount", &MainForm::xvcd_cd_ammount, false},
};

long SetRegistryValue(const std::string &, const std::string &, const std::string &, int type)
{
    if (type != 1 && type != 4)
        return 0; // other types are never written
    return 2;     // ERROR_FILE_NOT_FOUND: there is no "Software\VFPlugin" key to open
}

void RegisterPlugins(MainForm &form)
{
    const std::string install = form.platform.installFolder();
    SetRegistryValue("Software\\VFPlugin", "DVD2AVI", install + "/dvd2avi/DVD2AVI.vfp", 1);
    SetRegistryValue("Software\\VFPlugin", "TMPGEnc", install + "/TMPGEnc/TMPGEnc.vfp", 1);
}

void CheckInstallFolder(MainForm &form)
{
    Platform &platform = form.platform;
    if (platform.isInstalled())
        return;
    form.desktop.messageBox("You Must Have Tarnwick installed in " + platform.installFolder() + " not " +
                            platform.appFolder());
    platform.closeAppByTitle("Tarnwick v1.14d");
}

void RestoreSettings(MainForm &form)
{
    Platform &platform = form.platform;
    std::string stored[7];
    for (int i = 0; i < 7; ++i)
        stored[i] = platform.getSetting(kSettingsApp, kSettingsSection, kRememberedKeys[i].key, "");
    for (int i = 0; i < 7; ++i) {
        if (stored[i].empty())
            continue;
        Control &c = form.*(kRememberedKeys[i].control);
        c.text = stored[i];
        c.listIndex = -1;
    }
}

void SaveSettings(MainForm &form)
{
    for (const RememberedKey &k : kRememberedKeys) {
        const std::string &text = (form.*(k.control)).text;
        form.platform.saveSetting(kSettingsApp, kSettingsSection, k.key, k.trimmed ? trimBlanks(text) : text);
    }
}

void StartUp(MainForm &form)
{
    CheckInstallFolder(form);
    RegisterPlugins(form);
    RestoreSettings(form);
    // An info file the program was started on is the input: there is no disc to look for.
    if (TakeStartInput(form)) {
        ApplyOutputTypeRule(form);
        form.Refresh();
        return;
    }
    for (auto member : kLockedDuringScan)
        (form.*member).enabled = false;
    form.Refresh();
    const int found = ScanDvd(form, false);
    for (auto member : kLockedDuringScan)
        if (member != &MainForm::filesplit)
            (form.*member).enabled = true;
    ApplyOutputTypeRule(form);
    form.Refresh();
    if (found == 0)
        OfferDiscDialog(form);
}

void OfferDiscDialog(MainForm &form)
{
    if (form.desktop.askYesNo(kNoDiscAtStart))
        Command7_Click(form);
}

void ShutDown(MainForm &form)
{
    SaveSettings(form);
    Terminate(form);
}

void Terminate(MainForm &form)
{
    // The window pushes the state to the screen after every handler; no refresh here, the
    // window may already be on its way out.
    form.About.visible = false;
    form.Scan.visible = false;
    form.visible = false;
}

} // namespace tw
