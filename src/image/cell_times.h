// SPDX-License-Identifier: GPL-3.0-or-later
// Chapter points: the chapter tool is run on the title set's IFO file and its output kept in
// the cell times file CellTimes.txt, one chapter start (a frame number counted from the start of
// the chain) per line. The run runs the tool as a step of its plan.
#pragma once
#include <string>

#include "platform/command.h"

namespace tw {

// The cell times file's bytes for what the chapter tool wrote: lines trimmed of blanks,
// empty lines and lines reading "0" dropped, the rest cut at every ",", one piece per line,
// CR LF after each. Empty when nothing is left.
std::string cellTimesText(const std::string &toolOutput);

// The chapter tool's command for chain `chainNumber` of the IFO, writing `toolOutputPath`:
//   <A>/ChapterXtractor/ChapterXtractor <ifo> <output> -p1 -t<chain + 1>
Command chapterToolCommand(const std::string &appFolder, const std::string &ifoPath, const std::string &toolOutputPath,
                           long long chainNumber);

} // namespace tw
