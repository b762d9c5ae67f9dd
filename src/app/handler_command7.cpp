// SPDX-License-Identifier: GPL-3.0-or-later
// The ".." beside "Input From": an info file (see app/info_file.h), or a disc on the hard disk, a
// DVD-Video folder (its VIDEO_TS.IFO, the folder or its VIDEO_TS) or an ISO image (see
// scan/chosen_discs.h), which is then scanned like a disc in a drive.
#include "app/handlers.h"
#include "app/info_file.h"
#include "app/scan_controller.h"
#include "scan/chosen_discs.h"

namespace tw {

namespace {

// The info file's own filter first, then the discs; the first entry shows every kind at once.
std::string inputFilter(const std::string &infoFilter)
{
    return "Info File, DVD-Video or ISO Image (*.TWK, VIDEO_TS.IFO, *.ISO)|*.twk;VIDEO_TS.IFO;*.iso|" + infoFilter +
           "|DVD-Video Folder (VIDEO_TS.IFO)|VIDEO_TS.IFO|ISO Image (*.ISO)|*.iso";
}

} // namespace

void Command7_Click(MainForm &form)
{
    const std::string path =
        form.desktop.openFileDialog(form.CommonDialog1.title, inputFilter(form.CommonDialog1.filter));
    if (path.empty())
        return;
    if (!InputIsDisc(path)) {
        LoadInfoFile(form, path);
        return;
    }
    ChooseDiscInput(form, path);
}

void ChooseDiscInput(MainForm &form, const std::string &path)
{
    const std::string root = ChosenPathDiscRoot(path);
    if (root.empty()) {
        form.desktop.messageBox("\"" + path +
                                "\" holds no DVD-Video.\rChoose the folder that holds VIDEO_TS (or its "
                                "VIDEO_TS.IFO), an ISO image of a DVD-Video, or a Tarnwick info file (*.twk).");
        return;
    }
    ChooseDisc(form.platform, root);
    ScanDvdButton(form);
}

} // namespace tw
