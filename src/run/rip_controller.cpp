/*
 * Runs the rip of a conversion job and turns what happens into a RipResult. RipChain refuses an
 * empty or non-DVD disc root, and a name that is not a plain file name, before writing anything.
 * It then finds the title set's IFO and VOB files, writes the source list to the scratch folder,
 * runs vStrip through the platform and deletes the list. Success is judged by the first VOB piece
 * alone; a failure gives RipErrorMessage's text, unless a stop was requested.
 */
#include "run/rip_controller.h"
#include "platform/stop_request.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>

#include "base/case_blind.h"
#include "base/text.h"
#include "run/file_name.h"
#include "run/product_address.h"
#include "run/rip_chain.h"
#include "scan/drive_detect.h"
#include "scan/entries.h"

namespace fs = std::filesystem;

namespace tw {

std::string RipErrorMessage(Platform &platform)
{
    return std::string("ERROR:\r") +
           " There was a problem ripping the DVD.\r"
           " Please make sure that you have downloaded and installed one of the ASPI Layers\r"
           " from the website (" +
           ProductWebAddress(platform) +
           ") and that you restarted your computer\r"
           " after installing.";
}

RipResult RipChain(Platform &platform, const ConversionJob &job, const std::string &name,
                   const std::function<void(const std::string &)> &onLine,
                   const std::function<std::string()> &failureNote, CommandOutcome *outcome)
{
    auto refused = [](std::string message) { return RipResult{0, std::move(message)}; };
    const std::string &drive = job.discRoot;
    if (drive.empty() || !HoldsDvdVideo(drive))
        return refused(kNoDvdDiscMessage);
    const std::string outputFolder = job.folder + "/";
    if (!IsPlainFileName(name))
        return refused(kFileNameRefused);

    std::string discFolder = DiscFolder(platform, drive);
    if (discFolder.empty())
        discFolder = drive + "video_ts/";
    char prefixText[16];
    // titleSet is padded to two digits: title set 3 gives "vts_03_", which names "vts_03_0.ifo"
    // and then "vts_03_1.vob" onward.
    std::snprintf(prefixText, sizeof prefixText, "vts_%02d_", job.chain.titleSet);
    const std::string prefix = prefixText;
    const std::string ifo =
        FindOnDisc(discFolder, prefix + "0.ifo").value_or(pathInFolderCaseBlind(discFolder, prefix + "0.ifo"));

    // The source list: every VOB file of the title set that exists, numbers 1 to 9.
    std::string list;
    // Missing numbers are skipped, and each path that is found ends with CR LF.
    for (int i = 1; i <= 9; ++i) {
        if (const auto vob = FindOnDisc(discFolder, prefix + std::to_string(i) + ".vob"))
            list += *vob + "\r\n";
    }
    const std::string vobList = platform.scratchFolder() + "/" + kVobListName;
    {
        std::ofstream f(vobList, std::ios::binary | std::ios::trunc);
        f << list;
    }

    Command rip = RipCommand(platform.appFolder(), vobList, ifo, outputFolder, name, job.chain.number, job.audio);
    // vStrip's standard error joins its output only when a line handler is there to take it.
    rip.errorsToOutput = static_cast<bool>(onLine);
    const CommandOutcome ended = platform.runCommand(rip, onLine);
    if (outcome)
        *outcome = ended;

    std::error_code ec;
    fs::remove(vobList, ec);

    const std::string first = pathCaseBlind(outputFolder + name + "_1.vob");
    // The command outcome plays no part here: a first piece that exists means success even if
    // vStrip reported an error.
    if (fs::is_regular_file(first, ec))
        return RipResult{1, {}};
    // A rip that was asked to stop is no rip error: the run tells what happened.
    if (StopRequested())
        return refused({});
    const std::string note = failureNote ? failureNote() : std::string();
    return refused(RipErrorMessage(platform) + (note.empty() ? "" : "\r\r" + note));
}

} // namespace tw
