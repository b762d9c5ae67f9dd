// SPDX-License-Identifier: GPL-3.0-or-later
// The event handlers of the main window, the About window and the start-up, as free functions
// over the window state. The Qt window calls exactly these: after pulling the user's edits into
// the MainForm it calls the handler, then pushes the state back to the widgets.
//
// These handlers each have their own small source file in this folder (handler_<name>.cpp):
//
//   handler_load.cpp       MainForm_Load      start-up (install-folder test, settings, first scan)
//   handler_unload.cpp     MainForm_Unload    saves the remembered settings; closes About and Scan
//   handler_command1.cpp   Command1_Click     RIP IT: the conversion run
//   handler_command6.cpp   Command6_Click     Scan DVD
//   handler_command7.cpp   Command7_Click     open an info file, a DVD-Video folder or an ISO image
//   handler_chain.cpp      Chain_Click        chain details and bitrates
//   handler_timer1.cpp     Timer1_Timer       encoder watch
//   handler_command4.cpp   Command4_Click     Quit
//
// The rest (rules, output folder, Help, About, bitrates) are in handlers_main.cpp.
// The Scan wait window is shown and hidden with ShowScanWindow / HideScanWindow (rules.h).
#pragma once
#include "app/main_form.h"

namespace tw {

// --- start and end ------------------------------------------------------------------------------
// Runs once before the window is first shown.
void MainForm_Load(MainForm &form);
// Runs when the main window closes (Quit or the close box), before it goes.
void MainForm_Unload(MainForm &form);

// --- main window ----------------------------------------------------------------------------------
void Command1_Click(MainForm &form); // RIP IT
void Command2_Click(MainForm &form); // Help
void Command3_Click(MainForm &form); // About
void Command4_Click(MainForm &form); // Quit
void Command5_Click(MainForm &form); // output folder
void Command6_Click(MainForm &form); // Scan DVD
void Command7_Click(MainForm &form); // info file, or a disc on the hard disk
// A disc chosen by its path (a DVD-Video folder, its VIDEO_TS or VIDEO_TS.IFO, an ISO image)
// becomes the input and is scanned; a path that holds no DVD-Video is refused with a message.
void ChooseDiscInput(MainForm &form, const std::string &path);
void Chain_Click(MainForm &form);           // a chain picked from the list
void Combo5_Click(MainForm &form);          // output type picked: the output-type rule
void encodeing_type_Click(MainForm &form);  // encoding type picked: the encoding-type rule
void xvcd_cd_type_Click(MainForm &form);    // CD size picked: bitrates
void xvcd_cd_ammount_Click(MainForm &form); // CD amount picked: bitrates
// Focus leaves the file name: the file-name check. Text1.text holds what the user typed;
// previousName is what Text1 held before the edit (a refused name puts it back).
void Text1_Validate(MainForm &form, const std::string &previousName);
void Timer1_Timer(MainForm &form); // every Timer1.interval ms while Timer1.enabled

// --- About window ---------------------------------------------------------------------------------
void About_Label5_Click(MainForm &form);   // the web address
void About_Picture2_Click(MainForm &form); // the donation picture
void About_Command1_Click(MainForm &form); // "Sweet": close the About window

} // namespace tw
