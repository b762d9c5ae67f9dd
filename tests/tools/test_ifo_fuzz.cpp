// SPDX-License-Identifier: GPL-3.0-or-later
// The IFO reading path under mutation: a few hundred damaged copies of a real title-set IFO, each
// read as vStrip reads it (the checks of the raw tables, then libdvdread, then the answers'
// bounds). Every copy is either read or refused with a message naming it; none crashes, and no
// temporary folder is left behind. Meant to run under the sanitizer build too
// (scripts/sanitize.sh), where a read out of bounds in our code fails the run.
#include "support/test_env.h"
#include "vStrip/chain_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

uint32_t be32(const std::string &b, size_t at)
{
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint8_t(b[at + 3]);
}

// One mutation of `b`. Most land on what libdvdread parses (the information header and the
// program chain table); the values are the ones that break readers: zero, all ones, small and
// large counts, offsets just past an end.
std::string mutate(std::string b, std::mt19937 &rng, size_t pgcit, size_t pgcitEnd)
{
    auto pick = [&](size_t lo, size_t hi) { return std::uniform_int_distribution<size_t>(lo, hi)(rng); };
    auto put16 = [&](size_t at, uint32_t v) {
        if (at + 2 > b.size())
            return;
        b[at] = char(v >> 8);
        b[at + 1] = char(v);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        if (at + 4 > b.size())
            return;
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = char(v >> (24 - 8 * i));
    };
    static const uint32_t values[] = {0, 1, 2, 0xFF, 0x100, 300, 0x7FFF, 0xFFFF, 0x10000, 0x7FFFFFFF, 0xFFFFFFFF};
    const int rounds = int(pick(1, 4));
    for (int r = 0; r < rounds; ++r) {
        const size_t at = pick(0, 9) < 3 ? pick(0, 0x3FF) : pick(pgcit, pgcitEnd);
        switch (pick(0, 5)) {
        case 0:
            b[at % b.size()] = char(pick(0, 255));
            break;
        case 1:
            b[at % b.size()] ^= char(1u << pick(0, 7));
            break;
        case 2:
            put16(at, values[pick(0, std::size(values) - 1)]);
            break;
        case 3:
            put32(at, values[pick(0, std::size(values) - 1)]);
            break;
        case 4:
            put32(at, uint32_t(pick(0, b.size() + 4096)));
            break;
        case 5:
            b.resize(pick(0, b.size()));
            break;
        }
    }
    return b;
}

} // namespace

TEST(IfoFuzz, MutatedIfosAreReadOrRefusedNeverCrash)
{
    const fs::path dir = testenv::freshDir("ifo-fuzz");
    const fs::path scratch = dir / "scratch";
    const fs::path disc = dir / "VIDEO_TS";
    fs::create_directories(scratch);
    fs::create_directories(disc);
    ::setenv("TARNWICK_SCRATCH", scratch.c_str(), 1);

    const std::string good = slurp(testenv::disc("pal169") / "VIDEO_TS" / "VTS_01_0.IFO");
    ASSERT_GT(good.size(), 4096u);
    const size_t pgcit = size_t(be32(good, 0xCC)) * 2048;
    const size_t pgcitEnd = std::min(good.size() - 1, pgcit + be32(good, pgcit + 4));
    const fs::path ifo = disc / "VTS_01_0.IFO";

    std::mt19937 rng(20261213);
    int read = 0, refused = 0;
    for (int i = 0; i < 400; ++i) {
        const std::string bytes = mutate(good, rng, pgcit, pgcitEnd);
        std::ofstream(ifo, std::ios::binary | std::ios::trunc) << bytes;
        tw::TitleSetInfo ts;
        std::string error;
        if (tw::readTitleSet(ifo.string(), ts, error)) {
            ++read;
            ASSERT_FALSE(ts.chains.empty()) << "mutation " << i;
            for (const auto &c : ts.chains) {
                ASSERT_LE(c.programStarts.size(), size_t(c.programCount)) << "mutation " << i;
                ASSERT_LE(c.cells.size(), size_t(c.cellCount)) << "mutation " << i;
            }
        } else {
            ++refused;
            ASSERT_NE(error.find(ifo.string()), std::string::npos) << "mutation " << i << ": " << error;
        }
        ASSERT_TRUE(fs::is_empty(scratch)) << "mutation " << i << " left a temporary folder";
    }
    // Both outcomes occur: the mutations reach the checks without drowning every copy.
    EXPECT_GT(read, 20);
    EXPECT_GT(refused, 20);
    ::unsetenv("TARNWICK_SCRATCH");
    fs::remove_all(dir);
}
