// SPDX-License-Identifier: GPL-3.0-or-later
// The input the window program is started with (`tarnwick PATH`, as a file manager opens a disc
// image, a DVD-Video folder or an info file with it): MainForm::startInput, taken by the start-up.
#pragma once

#include "app/main_form.h"

namespace tw {

// Takes form.startInput ("" for none) before the start-up scan. A disc (a folder holding
// VIDEO_TS, its VIDEO_TS folder or VIDEO_TS.IFO, an ISO image) becomes the chosen disc, which
// the scan takes before any drive and "Input From" then names. An info file is loaded as if
// opened with "..": true when it was, and the window then needs no scan. A path that holds no
// DVD-Video is named in the ".." button's message (and the scan looks for a disc as usual).
bool TakeStartInput(MainForm &form);

} // namespace tw
