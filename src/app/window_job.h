// The conversion job of the window: the texts of its boxes as RIP IT finds them, parsed once.
#pragma once
#include "app/main_form.h"
#include "run/conversion_job.h"

namespace tw {

// The texts of the window's choices (Text3, Chain, Combo4, Combo1, Combo2, Combo3,
// encodeing_type, xvcd_cd_type, xvcd_cd_ammount, the two bitrate displays, filesplit, Combo5,
// Text2, Text1, Delete Temp Files, Shutdown PC When Done).
JobTexts WindowJobTexts(const MainForm &form);

// The job of the window as it stands, or why RIP IT refuses it.
JobBuild BuildWindowJob(MainForm &form);

} // namespace tw
