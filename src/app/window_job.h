// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion job of the window: the texts of its boxes as RIP IT finds them, parsed once
// into typed values. A text that is none of its box's choices (a typed "FOO" as the encoding
// type, "pal" as the video format) is refused here, naming the box and its choices, before
// anything runs.
#pragma once
#include "app/main_form.h"
#include "run/conversion_job.h"

namespace tw {

// The job of the window as it stands, or why RIP IT refuses it. The refusals in order: no
// chain, no audio track, a chain or audio track that is not one of its list, a text that is
// none of its box's choices (only the boxes the run reads: the encoding boxes not for a disc's
// "Only Rip Vob's"), bitrates that are no whole numbers, an output folder that is gone, a name
// that is no plain file name, and no disc found for a disc's input.
JobBuild BuildWindowJob(MainForm &form);

} // namespace tw
