// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/start_input.h"

#include "app/handlers.h"
#include "app/info_file.h"
#include "scan/chosen_discs.h"

namespace tw {

bool TakeStartInput(MainForm &form)
{
    const std::string &path = form.startInput;
    if (path.empty())
        return false;
    if (!InputIsDisc(path))
        return LoadInfoFile(form, path);
    const std::string root = ChosenPathDiscRoot(path);
    if (root.empty())
        ChooseDiscInput(form, path); // says that it holds no DVD-Video, and scans nothing
    else
        ChooseDisc(form.platform, root);
    return false;
}

} // namespace tw
