// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's own rules: the output-type rule, the encoding-type rule, the file-name
// check, the output folder, Help, and the About and Scan windows.
#pragma once
#include <string>

#include "app/main_form.h"

namespace tw {

// Output-type rule (Combo5). "Only Rip Vob's" disables the quality, type, CD, split and bitrate
// controls; any other text runs the encoding-type rule and enables the quality and type.
void ApplyOutputTypeRule(MainForm &form);

// Encoding-type rule (encodeing_type): UpdateBitrates first, then the enabled states of the CD
// controls, the bitrate displays and the file split by the trimmed type. An unknown type leaves
// every control as it was.
void ApplyEncodingTypeRule(MainForm &form);

// The enabled states both rules give for the output type and encoding type the window shows,
// without working the bitrates out again (the end of a run, completed or stopped, leaves the
// window so, and the bitrate a "DVD" run worked out stays on show).
void ApplyChoiceStates(MainForm &form);

// The file-name check when the focus leaves Text1: trims, drops ".mpg" and then ".mpeg" (any
// case), and puts the result back; refuses (message, previousName restored) an empty name and
// one that is not a plain name; when <folder>/<name>.mpg exists (letter case ignored) shows
// "File Already Exists" and sets "Movie".
void CheckFileName(MainForm &form, const std::string &previousName);

// Output folder (Command5): the folder picker; a chosen folder goes into Text2 in short form.
void ChooseOutputFolder(MainForm &form);

// Help (Command2): opens help/help.html (relative to the current folder, which is the
// application folder).
void ShowHelp(MainForm &form);

// The About window: shown without blocking, one at a time; closed by "Sweet".
void ShowAbout(MainForm &form);
void CloseAbout(MainForm &form);

// The Scan wait window. Showing it when shown, or hiding it when hidden, changes nothing.
// Both refresh the screen so that the window appears before a long wait.
void ShowScanWindow(MainForm &form);
void HideScanWindow(MainForm &form);

} // namespace tw
