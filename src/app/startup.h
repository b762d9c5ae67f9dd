// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and end of the main window: the install-folder test, the frame-server plug-in
// registration, the remembered settings and the first disc scan with the controls locked.
#pragma once
#include <string>

#include "app/main_form.h"

namespace tw {

// Where the remembered settings live (QSettings on Linux).
inline constexpr const char *kSettingsApp = "Tarnwick108";
inline constexpr const char *kSettingsSection = "LastUsedSettings";

// The seven remembered keys, in the order they are read and saved.
struct RememberedKey {
    const char *key;
    Control MainForm::*control;
    bool trimmed; // saved without surrounding blanks
};
extern const RememberedKey kRememberedKeys[7];

// Load handler: install-folder test, plug-ins, remembered settings, the input the program was
// started on (app/start_input.h), first scan with the choices locked (none when that input is
// an info file), then the output-type rule.
void StartUp(MainForm &form);

// The first start found no disc: the question kNoDiscAtStart; Yes opens the ".." dialog of
// "Input From" (Command7_Click) at once.
void OfferDiscDialog(MainForm &form);
inline constexpr const char *kNoDiscAtStart =
    "No DVD Disc Found\r\rTo convert a DVD-Video folder (the folder that holds VIDEO_TS) or an ISO image, "
    "open it with the \"..\" button beside \"Input From\". Tarnwick remembers it for its next start."
    "\r\rOpen a folder or an image now?";

// Unload handler: saves the seven keys, closes the About, Scan and main windows.
void ShutDown(MainForm &form);
// Terminate handler: closes the About, Scan and main windows, so none outlives the program.
void Terminate(MainForm &form);

// The install-folder test alone: the message, and the close request to the older version's
// window, when the program does not run from its installed folder.
void CheckInstallFolder(MainForm &form);

// Restores the remembered texts (a missing or empty key leaves the control's text) / saves them.
void RestoreSettings(MainForm &form);
void SaveSettings(MainForm &form);

// Writes a value under the current user's registry key: type 1 text, 4 a 32-bit number. There
// is no registry on Linux: nothing is stored and the result is the failure code 2 (key not
// found). Our encoder reads the DVD2AVI project itself, so no plug-in needs registering.
long SetRegistryValue(const std::string &keyPath, const std::string &valueName, const std::string &data, int type);

// The two plug-in registrations of the start-up (their results are not looked at).
void RegisterPlugins(MainForm &form);

} // namespace tw
