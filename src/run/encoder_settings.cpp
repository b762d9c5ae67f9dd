// Step 4's two settings: the encoder's number for the source aspect ratio and the motion search.
#include "run/stage_commands.h"

#include <utility>

#include "base/text.h"

namespace tw {

EncoderSettings ChooseEncoderSettings(const std::string &aspectText, const std::string &qualityText)
{
    static const std::pair<const char *, const char *> aspects[] = {
        {"1:1 (VGA)", "0"},          {"16:9 625 line (PAL)", "3"},  {"16:9 525 line (NTSC)", "6"},
        {"4:3 625 line (PAL)", "8"}, {"4:3 525 line (NTSC)", "12"}, {"4:3 Display", "13"},
        {"16:9 Display", "14"},      {"2.11:1 Display", "15"},
    };
    static const std::pair<const char *, const char *> speeds[] = {
        {"Lowest Quality (Very Fast)", "MPEGVideoEncoder_MotionSearchSpeed_Fast"},
        {"Low Quality (fast)", "MPEGVideoEncoder_MotionSearchSpeed_FastWide"},
        {"Normal", "MPEGVideoEncoder_MotionSearchSpeed_Normal"},
        {"High Quality (Slow)", "MPEGVideoEncoder_MotionSearchSpeed_Slow"},
        {"Highest Quality (Very Slow)", "MPEGVideoEncoder_MotionSearchSpeed_HighCQ"},
        {"Motion estimate search (fast)", "MPEGVideoEncoder_MotionSearchSpeed_MotionEstimate"},
    };
    EncoderSettings s;
    const std::string a = trimBlanks(aspectText), q = trimBlanks(qualityText);
    for (const auto &[text, value] : aspects)
        if (a == text)
            s.aspectRatio = value;
    for (const auto &[text, value] : speeds)
        if (q == text)
            s.motionSearch = value;
    return s;
}

} // namespace tw
