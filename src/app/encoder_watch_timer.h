// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder watch on the window's Timer1: armed around the encoder, it closes the encoder's
// window once the last MPEG file is complete.
#pragma once
#include <string>

#include "app/main_form.h"

namespace tw {

// One tick of Timer1: CheckEncoderDone on lastfilepath; either done answer disables Timer1
// (one close attempt per encode).
void EncoderWatchTick(MainForm &form);

// The run driver's switch around the encoder: on sets lastfilepath and enables Timer1, off
// disables Timer1 and empties lastfilepath. Both refresh the window so that its timer follows
// before the encoder's wait begins.
void ArmEncoderWatch(MainForm &form, const std::string &lastMpegFile);
void DisarmEncoderWatch(MainForm &form);

} // namespace tw
