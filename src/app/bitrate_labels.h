// SPDX-License-Identifier: GPL-3.0-or-later
// The bitrate labels of the window (xvcd_video_bitrate, xvcd_audio_bitrate) kept up to date
// with the CD type, CD amount, encoding type and chain.
#pragma once
#include <optional>
#include <string>

#include "app/main_form.h"
#include "encode/bitrates.h"

namespace tw {

// The rates the labels show for these texts (chain entry, CD type, CD amount, encoding type).
// None when no chain is chosen (the entry empty or starting with "N"), the CD amount is not a
// number or the entry has no braced seconds: the labels then keep what they show.
std::optional<Bitrates> LabelBitrates(const std::string &chain, const std::string &cdType, const std::string &cdAmount,
                                      const std::string &encodingType);

// Sets the two bitrate labels from the window's CD type, CD amount, encoding type and chain
// entry (LabelBitrates); without rates they keep what they show.
void UpdateBitrates(MainForm &form);

} // namespace tw
