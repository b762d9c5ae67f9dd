// The work-folder cleanup: deletes the intermediate files of conversion runs (every one of them
// begins with "riped") by name patterns matched without regard to letter case, and the
// encoder's batch list. Output files, info files and CellTimes.txt never match.
#pragma once
#include <string>
#include <vector>

namespace tw {

class MainForm;
class Platform;

// The entries of a list in order: a pattern such as "riped*.d2v", or "" for the batch list.
const std::vector<std::string> &FullCleanList();
const std::vector<std::string> &InputSetCleanList();

// The folder the cleanup works in (ending with '/'), or "" when it does not exist: the work
// folder of Text2 for the disc as input, else the folder of the info file in Text3.
std::string CleanTargetFolder(MainForm &form);

// True when the input is the info file of a full run's rip ("Riped_1.twk", any case): the
// input-set list is used then, else the full list.
bool UsesInputSetList(const MainForm &form);

// Deletes, in `folder` (ending with '/'), every regular file or link matching an entry of the
// list (letter case ignored; "*" any run of characters, "?" any one), and the batch list at
// `batchList` for its entry. Returns the paths deleted, in order.
std::vector<std::string> CleanFolder(const std::string &folder, const std::vector<std::string> &list,
                                     const std::string &batchList);

// Both of the above for the window's input; the batch list is the run's own, in the scratch
// folder. Nothing is reported.
void CleanWorkFolder(MainForm &form);

} // namespace tw
