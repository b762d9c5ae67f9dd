// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "scan/entries.h"

using namespace tw;

// Each case gives a title set number, a chain number and a length text; the entry pads the title
// set to two digits and adds the length in seconds in braces with trailing zeros dropped, e.g.
// 00:10:05.50 gives 10*60+5.5 = 605.5, and 00:10:05.00 gives plain 605.
TEST(ChainEntry, Builds)
{
    struct {
        int ts;
        const char *chain;
        const char *length;
        const char *entry;
    } cases[] = {
        {1, "1", "00:10:05.12", "VTS(01) PRG(1) 00:10:05.12 {605.12}"},
        {10, "12", "01:45:23.12", "VTS(10) PRG(12) 01:45:23.12 {6323.12}"},
        {2, "3", "00:10:05.00", "VTS(02) PRG(3) 00:10:05.00 {605}"},
        {2, "3", "00:10:05.50", "VTS(02) PRG(3) 00:10:05.50 {605.5}"},
        {2, "3", "00:10:05.05", "VTS(02) PRG(3) 00:10:05.05 {605.05}"},
        {99, "1", "00:00:00.00", "VTS(99) PRG(1) 00:00:00.00 {0}"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MakeChainEntry(c.ts, c.chain, c.length), c.entry);
}

// Blanks around an entry are tolerated. The title set comes back as the two-digit text as written.
// The seconds come only from the braces, since the cases with "x" in place of the time still yield
// a length.
TEST(ChainEntry, Reads)
{
    struct {
        const char *entry;
        const char *ts;
        const char *chain;
        double seconds;
    } cases[] = {
        {"VTS(01) PRG(1) 00:10:05.12 {605.12}", "01", "1", 605.12},
        {"  VTS(10) PRG(12) 01:45:23.12 {6323.12}  ", "10", "12", 6323.12},
        {"VTS(02) PRG(3) 00:10:05.00 {605}", "02", "3", 605},
        {"VTS(02) PRG(3) 00:10:05.50 {605,5}", "02", "3", 605.5}, // either separator is read
        {"VTS(02) PRG(3) 00:00:00.00 {0}", "02", "3", 0},
        {"VTS(02) PRG(3) x {1.125}", "02", "3", 1.12}, // 2 decimals, half to even
        {"VTS(02) PRG(3) x {1.135}", "02", "3", 1.14},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ChainTitleSet(c.entry), c.ts) << c.entry;
        EXPECT_EQ(ChainNumber(c.entry), c.chain) << c.entry;
        auto s = ChainLengthSeconds(c.entry);
        // ASSERT rather than EXPECT, so an empty optional stops this case before it is
        // dereferenced on the next line.
        ASSERT_TRUE(s.has_value()) << c.entry;
        EXPECT_DOUBLE_EQ(*s, c.seconds) << c.entry;
    }
}

// The disc placeholder and the empty text give empty fields and no length, and text in braces that
// is not a number gives no value rather than zero.
TEST(ChainEntry, MalformedAndPlaceholders)
{
    EXPECT_EQ(ChainTitleSet("No DVD/VOB"), "");
    EXPECT_EQ(ChainNumber(""), "");
    EXPECT_FALSE(ChainLengthSeconds("No DVD/VOB").has_value());
    EXPECT_FALSE(ChainLengthSeconds("VTS(01) PRG(1) {abc}").has_value());
    EXPECT_TRUE(IsNoChain("No DVD/VOB"));
    EXPECT_TRUE(IsNoChain(""));
    EXPECT_FALSE(IsNoChain("VTS(01) PRG(1) 00:10:05.12 {605.12}"));
}

// The track number is the stream index before the colon plus one, e.g. "2:" gives 3. The entry
// swaps the leading blanks and index for "N. " and keeps the rest of the line unchanged.
TEST(AudioEntry, BuildsFromVStripLines)
{
    struct {
        const char *line;
        int track;
        const char *entry;
    } cases[] = {
        {"  0:0xBD 0x80 AC3 2ch 48kHz en", 1, "1. 0xBD 0x80 AC3 2ch 48kHz en"},
        {"  2:0xBD 0x82 AC3 6ch 48kHz fr", 3, "3. 0xBD 0x82 AC3 6ch 48kHz fr"},
        {"  1:0xC0 MPEG 2ch 48kHz de", 2, "2. 0xC0 MPEG 2ch 48kHz de"},
        {"  2:0xBD 0xA2 LPCM 2ch 48kHz fr", 3, "3. 0xBD 0xA2 LPCM 2ch 48kHz fr"},
        {" 4:0xC4 MPEG 2ch 48kHz", 5, "5. 0xC4 MPEG 2ch 48kHz"}, // third character not a digit
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AudioTrackNumber(c.line), c.track) << c.line;
        EXPECT_EQ(MakeAudioEntry(c.line), c.entry) << c.line;
    }
}

// The id is the token after 0xBD for private-stream entries and the first token otherwise. The
// LPCM and MPEG flags follow the codec word, and "No Audio" gives an empty id with all flags
// false.
TEST(AudioEntry, Reads)
{
    struct {
        const char *entry;
        const char *id;
        bool bd, lpcm, mpeg;
    } cases[] = {
        {"3. 0xBD 0x82 AC3 6ch 48kHz fr", "0x82", true, false, false},
        {"2. 0xC0 MPEG 2ch 48kHz de", "0xC0", false, false, true},
        {"3. 0xBD 0xA2 LPCM 2ch 48kHz fr", "0xA2", true, true, false},
        {"No Audio", "", false, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AudioStreamId(c.entry), c.id) << c.entry;
        EXPECT_EQ(AudioIsPrivateStream(c.entry), c.bd) << c.entry;
        EXPECT_EQ(AudioIsLpcm(c.entry), c.lpcm) << c.entry;
        EXPECT_EQ(AudioIsMpeg(c.entry), c.mpeg) << c.entry;
    }
    // "No Audio", the disc placeholder and the empty text all count as no audio.
    EXPECT_TRUE(IsNoAudio("No Audio"));
    EXPECT_TRUE(IsNoAudio("No DVD/VOB"));
    EXPECT_TRUE(IsNoAudio(""));
    EXPECT_FALSE(IsNoAudio("1. 0xBD 0x80 AC3 2ch 48kHz en"));
}

// A point or a comma is taken as the decimal separator, and surrounding blanks are allowed; empty
// text, a second separator or a word give no value.
TEST(Numbers, ParseEitherSeparator)
{
    EXPECT_DOUBLE_EQ(*ParseNumber("605.12"), 605.12);
    EXPECT_DOUBLE_EQ(*ParseNumber("605,12"), 605.12);
    EXPECT_DOUBLE_EQ(*ParseNumber(" 3 "), 3);
    EXPECT_FALSE(ParseNumber("").has_value());
    EXPECT_FALSE(ParseNumber("1.2.3").has_value());
    EXPECT_FALSE(ParseNumber("two").has_value());
}
