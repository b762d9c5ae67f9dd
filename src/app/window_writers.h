// The DVD stream preparation as the window shows it.
#pragma once
#include "app/main_form.h"
#include "run/stage_commands.h"

namespace tw {

// Carries the plan out: the bitrate becomes the caption of xvcd_video_bitrate, or the two
// commands run.
DvdStreamPlan PrepareDvdStreams(MainForm &form, const StageValues &v, const ToolLineHandler &onLine = {});

} // namespace tw
