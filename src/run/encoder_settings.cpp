// Step 4's two settings: the encoder's number for the source aspect ratio and the motion search.
#include "run/conversion_job.h"
#include "run/stage_commands.h"

namespace tw {

EncoderSettings ChooseEncoderSettings(const std::string &aspectText, const std::string &qualityText)
{
    return {AspectRatioNumber(aspectText), MotionSearchSpeed(ParseQuality(qualityText))};
}

} // namespace tw
