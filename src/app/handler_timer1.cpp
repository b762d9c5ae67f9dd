// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder watch's tick (see run/encoder_watch.h).
#include "app/encoder_watch_timer.h"
#include "app/handlers.h"
#include "run/encoder_watch.h"

namespace tw {

void Timer1_Timer(MainForm &form)
{
    EncoderWatchTick(form);
}

} // namespace tw
