// SPDX-License-Identifier: GPL-3.0-or-later
// FFmpeg's messages while the encoder runs: errors go to standard error, and a buffer underflow
// the muxer reports is remembered (the stream is then not playable as muxed).
#pragma once
#include <string>

namespace tmpgenc {

// Starts the capture (once per process) and forgets what an earlier job's muxer reported.
void startLogCapture();

// False, with the muxer's words, when it reported a buffer underflow since startLogCapture.
bool noUnderflow(std::string &error);

} // namespace tmpgenc
