/*
 * Carries out the plan PlanDvdStreams builds from the stage values. A planned video bitrate is
 * written into xvcd_video_bitrate's text, then each planned command runs in order, with its output
 * lines passed to onLine.
 */
#include "app/window_writers.h"

namespace tw {

DvdStreamPlan PrepareDvdStreams(MainForm &form, const StageValues &v, const ToolLineHandler &onLine)
{
    DvdStreamPlan plan = PlanDvdStreams(v);
    if (plan.videoKbits)
        form.xvcd_video_bitrate.text = std::to_string(*plan.videoKbits);
    for (const auto &cmd : plan.commands)
        form.platform.runCommand(cmd, onLine);
    return plan;
}

} // namespace tw
