// The work-folder cleanup for the window's input: the folder of the output (the disc as input)
// or of the info file, and the list that fits the input.
#pragma once
#include <string>

#include "app/main_form.h"

namespace tw {

// The folder the cleanup works in (ending with '/'), or "" when it does not exist: the work
// folder of Text2 for the disc as input, else the folder of the info file in Text3.
std::string CleanTargetFolder(MainForm &form);

// True when the input is the info file of a full run's rip ("Riped_1.twk", any case): the
// input-set list is used then, else the full list.
bool UsesInputSetList(const MainForm &form);

// Both of the above for the window's input; the batch list is the run's own, in the scratch
// folder. Nothing is reported.
void CleanWorkFolder(MainForm &form);

} // namespace tw
