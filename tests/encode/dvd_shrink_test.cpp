// SPDX-License-Identifier: GPL-3.0-or-later
// The "DVD" run's choice between requantising and re-encoding a film that is too big.
#include <gtest/gtest.h>

#include "encode/dvd_shrink.h"

using namespace tw;

namespace {

// Each row gives the video and target sizes, whether re-encoding was asked for, and the method,
// factor and message expected back.
struct Case {
    long long video, target;
    bool reencodeAsked;
    DvdShrinkMethod method;
    double factor;
    const char *message;
};

TEST(DvdShrink, RequantisesUpToTheThresholdAndReencodesAbove)
{
    // The factor is video divided by target: 1450/1000 still requantises but 1451/1000 re-encodes,
    // so the threshold is 1.45 inclusive. Asking for re-encoding overrides a factor of 1.2. A
    // video already smaller (900) gives factor 1.0, and a target of 0 gives 1.0 with re-encoding.
    const Case cases[] = {
        {1200, 1000, false, DvdShrinkMethod::Requantise, 1.2,
         "The video is 1.20 times too big for the disc: it is requantised."},
        {1450, 1000, false, DvdShrinkMethod::Requantise, 1.45,
         "The video is 1.45 times too big for the disc: it is requantised."},
        {1451, 1000, false, DvdShrinkMethod::Reencode, 1.451,
         "The video is 1.45 times too big for the disc: the film is re-encoded."},
        {1500, 1000, false, DvdShrinkMethod::Reencode, 1.5,
         "The video is 1.50 times too big for the disc: the film is re-encoded."},
        {2000, 1000, false, DvdShrinkMethod::Reencode, 2.0,
         "The video is 2.00 times too big for the disc: the film is re-encoded."},
        {1200, 1000, true, DvdShrinkMethod::Reencode, 1.2,
         "The video is 1.20 times too big for the disc: the film is re-encoded."},
        {900, 1000, false, DvdShrinkMethod::Requantise, 1.0,
         "The video is 1.00 times too big for the disc: it is requantised."},
        {1200, 0, false, DvdShrinkMethod::Reencode, 1.0,
         "The video is 1.00 times too big for the disc: the film is re-encoded."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.video) + " into " + std::to_string(c.target));
        const DvdShrinkChoice choice = ChooseDvdShrink(c.video, c.target, c.reencodeAsked);
        EXPECT_EQ(choice.method, c.method);
        // EXPECT_DOUBLE_EQ tolerates a few units of rounding, so 1451/1000 matches the literal
        // 1.451.
        EXPECT_DOUBLE_EQ(choice.factor, c.factor);
        // The message rounds the factor to two decimals: 1.451 reads "1.45" yet says re-encoded.
        EXPECT_EQ(DvdShrinkMessage(choice), c.message);
    }
}

TEST(DvdShrink, RequantiserArguments)
{
    // The size goes first as a decimal string after "--size", then the input path, then the output
    // path.
    EXPECT_EQ(RequantiserArguments(123456789, "/w/Riped.m2v", "/w/Riped_shrunk.m2v"),
              (std::vector<std::string>{"--size", "123456789", "/w/Riped.m2v", "/w/Riped_shrunk.m2v"}));
}

} // namespace
