// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-cli convert on damaged copies of a generated disc (tests/discs/make-damaged-discs.sh):
// each either converts the whole film (its length and its four chapters checked with ffprobe and
// vcd-info) or stops with a message naming the cause and the file, leaving no film behind. Never
// "Process Complete" with a wrong film.
#include <gtest/gtest.h>

#include "e2e_support.h"

using namespace e2e;

namespace {

struct AppCopy {
    fs::path dir = copyApp("damaged");
    ~AppCopy() { fs::remove_all(dir.parent_path()); }
};

const fs::path &app()
{
    static const AppCopy a;
    return a.dir;
}

double durationOf(const fs::path &file)
{
    const std::string s =
        run("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", q(file)});
    return s.empty() ? -1 : std::stod(s);
}

} // namespace

TEST(DamagedDiscs, EachConvertsWholeOrStopsWithItsMessage)
{
    struct Case {
        std::string disc;
        std::string message; // empty: the film converts whole; else what standard error says
    } cases[] = {
        // held before: a title over several VOB files, a VOB file cut short
        {"split", ""},
        {"truncvob", "the chain's cells reach sector 1162 but the VOB files hold only 1000 sectors"},
        // a missing VOB number: the chain cannot be placed past it
        {"vobgap", "VTS_01_2.VOB is missing: chain 1 needs sectors"},
        // only 100 sectors missing at a VOB boundary: the files after the gap would still hold
        // enough sectors for the chain, but not its own
        {"smallgap", "VTS_01_2.VOB is missing: chain 1 needs sectors up to 781 but the VOB files before it hold "
                     "only 600"},
        // bytes inserted or lost: the rip resynchronises on the next pack header
        {"inserted", ""},
        {"lost", ""},
        // more damage than a scratch: refused with the count
        {"shredded", "the VOB data is damaged: 40 packs of chain 1 could not be read"},
        {"zeroed", "the VOB data is damaged: 32 packs of chain 1 could not be read (65536 bytes passed over, "
                   "the first at byte 1433600 of VTS_01_1.VOB)"},
        // a damaged IFO is read from its backup
        {"ifobup", ""},
        {"ifo300", ""},
        // neither copy readable: the title set is named with both files, and no other chain is
        // taken for the film
        {"ifoboth", "and its backup VTS_01_0.BUP is damaged too"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.disc);
        const fs::path out = testenv::freshDir("damaged-" + c.disc);
        const auto r = cli(app(), {"convert", "--drive", q(testenv::disc("damaged/" + c.disc)), "--output", "image",
                                   "--folder", q(out), "--name", "F"});
        if (c.message.empty()) {
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_TRUE(has(r.out, "Process Complete")) << r.out;
            EXPECT_NEAR(durationOf(out / "F.mpg"), 20.0, 0.1);
            // chapters at 0, 4.8, 10.2 and 15 s: four entry points
            EXPECT_EQ(entryCount(out / "F.cue"), 4);
            // The outputs alone: the run's work folder is gone.
            EXPECT_EQ(names(out), (std::vector<std::string>{"F.bin", "F.cue", "F.mpg"}));
        } else {
            EXPECT_EQ(r.status, 1) << r.out;
            EXPECT_TRUE(has(r.err, c.message)) << r.err;
            EXPECT_FALSE(has(r.out, "Process Complete")) << r.out;
            if (c.disc == "ifoboth") {
                EXPECT_TRUE(has(r.err, "Title set 01 (")) << r.err;
                EXPECT_TRUE(has(r.err, "There is no Program Chain Selected")) << r.err;
            }
            for (const char *f : {"F.mpg", "F.bin", "F.cue", "riped_1.vob", "Riped.d2v"})
                EXPECT_FALSE(fs::exists(out / f)) << f;
        }
        fs::remove_all(out);
    }
}
