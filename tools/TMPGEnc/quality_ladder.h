// SPDX-License-Identifier: GPL-3.0-or-later
// What each quality name (the batch list's motion search speed) asks of the scaler, the DVD's
// decoder and the encoder: one table per ladder (Video CD size, full size, two passes), one row
// per name with its fields named, measured on natural film with bench/encode_bench.sh and
// bench/dvd_bench.sh. The names form a ladder: each faster one faster, each slower one better.
#pragma once
#include "batch.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace tmpgenc {

// How the picture is scaled to the output size.
enum class Scaler { Bicubic, Area };
// How the DVD's pictures are decoded: exactly, with Xvid's inverse transform (3 to 5 % less work,
// rounding 0.02 dB (Video CD) to 0.09 dB (Super Video CD) off the exact one), or with FFmpeg's
// decoding shortcuts as well (2 % less again, 0.04 to 0.13 dB off).
enum class Decode { Exact, XvidTransform, Shortcuts };
// How candidate blocks are compared: sums of absolute differences throughout, SATD (Hadamard-
// transformed differences) for the half pixels, SATD for the whole search, or SATD for the whole
// search with the half pixels chosen by the bits and error of coding them.
enum class Compare { Sad, SatdHalfPixels, SatdSearch, RdHalfPixels };

struct Effort {
    Scaler scaler = Scaler::Bicubic;
    bool search = true;             // motion search, else every vector zero
    int range = 16;                 // the search within +-range pixels, 0 for over the whole picture
    Compare compare = Compare::Sad; // see Compare
    bool trellis = false;           // trellis quantisation
    int grain = 0;                  // strength of the film grain thinning (FFmpeg's noise_reduction), 0: none
    Decode decode = Decode::Exact;  // see Decode
};

// Which ladder a job's names climb: one pass to at most half the source's lines (Video CD
// size), one pass at more lines (Super Video CD and DVD size), or two passes (DVD rates).
enum class Ladder { HalfSize, FullSize, TwoPass };
Ladder ladderFor(bool twoPass, int outputHeight, int sourceHeight);

// The row of `name` in `ladder`.
Effort effortFor(Speed name, Ladder ladder);

// What the first of two passes asks, whatever the name: it only measures each picture's cost for
// the second pass's rate control, which a search within +-16 pixels by sums of absolute
// differences, without trellis, on Xvid's inverse transform measures as well as the second
// pass's own effort (the sizes come out as close) for a third of the work.
Effort firstPassEffort();

// The encoder's options for `e` (motion search, its range and comparisons, trellis, grain
// thinning) added to `opts`.
void applyEffort(AVDictionary **opts, const Effort &e);

// swscale's flags for the scaler.
int swscaleFlags(Scaler s);

} // namespace tmpgenc
