// Chapter points: the chapter tool is run on the title set's IFO file and its output kept in
// the cell times file CellTimes.txt of the work folder, one chapter start (a frame number
// counted from the start of the chain) per line.
#pragma once
#include <string>

#include "platform/command.h"

namespace tw {

class Platform;

// The cell times file's bytes for what the chapter tool wrote: lines trimmed of blanks,
// empty lines and lines reading "0" dropped, the rest cut at every ",", one piece per line,
// CR LF after each. Empty when nothing is left.
std::string cellTimesText(const std::string &toolOutput);

// What the chapter run needs.
struct CellTimesInput {
    std::string appFolder; // the application folder
    std::string driveRoot; // root of the disc (trailing '/')
    int titleSet = 0;      // the chain's title set and number
    int chainNumber = 0;
    std::string workFolder; // where the cell times file goes ("" for the root folder)
};

struct CellTimesResult {
    bool ok = false;
    std::string path;  // the cell times file written
    std::string error; // why it was not written, or ""
};

// The chapter tool's command for that chain, IFO and tool output file.
Command chapterToolCommand(Platform &platform, const std::string &appFolder, const std::string &ifoPath,
                           const std::string &toolOutputPath, long long chainNumber);

// Runs the chapter tool and writes <work folder>/CellTimes.txt (empty when the tool left no
// usable output, so that the disc image step always finds one); deletes the tool's own file.
CellTimesResult readCellTimes(Platform &platform, const CellTimesInput &in);

} // namespace tw
