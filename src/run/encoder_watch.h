// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder watch: while the encoder runs, Timer1 looks at the last MPEG file of the job list
// (lastfilepath); once that file exists and the encoder no longer holds its lock, the encoder's
// window is asked to close and the timer stops. The encoder ends by itself after its batch
// anyway; the watch is for an encoder that would stay open.
#pragma once
#include <string>

namespace tw {

class Platform;

// The title of the encoder's main window.
inline constexpr const char *kEncoderWindowTitle = "TMPGEnc";

// "No File" (nothing at the path), "True" (it exists and the encoder still writes it: its
// exclusive lock is held), "False" (it exists and is complete).
std::string FileInUse(Platform &platform, const std::string &path);

enum class EncoderDone {
    NotYet,    // the file is missing or still being written
    Closed,    // complete; the encoder's window was found and asked to close
    NotClosed, // complete; no encoder window was found (or it refused)
};

// Not done while FileInUse is not "False"; otherwise asks the window titled "TMPGEnc" to close
// and answers whether that worked.
EncoderDone CheckEncoderDone(Platform &platform, const std::string &path);

} // namespace tw
