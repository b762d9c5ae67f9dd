// The bitrate labels of the window (xvcd_video_bitrate, xvcd_audio_bitrate) kept up to date
// with the CD type, CD amount, encoding type and chain.
#pragma once
#include "app/main_form.h"

namespace tw {

// Reads CD type, CD amount, encoding type and the chain entry from the window and sets the two
// bitrate labels. With no chain chosen (Chain empty or starting with "N") the labels keep what
// they show.
void UpdateBitrates(MainForm &form);

} // namespace tw
