// SPDX-License-Identifier: GPL-3.0-or-later
// The helpers every folder uses, in one table per kind: blanks, letter case, rounding, whole
// numbers, case-blind lookup and whole-file writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "base/case_blind.h"
#include "base/numbers.h"
#include "base/text.h"
#include "base/whole_file.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace tw;

// Each row gives one input and what trimBlanks, toUpperAscii and toLowerAscii must each make of
// it. Only spaces are trimmed, so tabs survive. Casing changes only ASCII letters, so the two-byte
// UTF-8 letters stay as they are while the 't' between them becomes 'T'.
TEST(BaseText, Table)
{
    struct {
        std::string in, trimmed, upper, lower;
    } cases[] = {
        {"", "", "", ""},
        {"   ", "", "   ", "   "},
        {"  Riped.d2v ", "Riped.d2v", "  RIPED.D2V ", "  riped.d2v "},
        {"\tTab\t", "\tTab\t", "\tTAB\t", "\ttab\t"},                                         // only blanks are trimmed
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9", "\xc3\xa9T\xc3\xa9", "\xc3\xa9t\xc3\xa9"}, // ASCII only
    };
    // Every row is checked against all three helpers, so a new row has to give all three expected
    // forms.
    for (const auto &c : cases) {
        EXPECT_EQ(trimBlanks(c.in), c.trimmed) << c.in;
        EXPECT_EQ(toUpperAscii(c.in), c.upper) << c.in;
        EXPECT_EQ(toLowerAscii(c.in), c.lower) << c.in;
    }
    // Pairs for equalsCaseBlind and endsWithCaseBlind: ".mpg" matches the end of "Movie.MPG" but
    // not of "Movie.mpeg", and an empty suffix matches any text, as the "a" row shows.
    struct {
        std::string a, b;
        bool equal, endsWith;
    } pairs[] = {
        {"vStrip.exe", "VSTRIP.EXE", true, true},
        {"Movie.MPG", ".mpg", false, true},
        {"Movie.mpeg", ".mpg", false, false},
        {"riped_", "Riped_", true, true},
        {"a", "", false, true},
        {"\xc3\xa9", "\xc3\x89", false, false}, // no case folding beyond ASCII
    };
    for (const auto &p : pairs) {
        EXPECT_EQ(equalsCaseBlind(p.a, p.b), p.equal) << p.a << " / " << p.b;
        EXPECT_EQ(endsWithCaseBlind(p.a, p.b), p.endsWith) << p.a << " / " << p.b;
    }
}

// divRoundHalfEven sends an exact half to the even quotient: 5/2 = 2.5 gives 2, 7/2 = 3.5 gives 4,
// -5/2 gives -2 and 14/4 = 3.5 gives 4. Other quotients go to the nearest whole number: 2/3 gives
// 1 and 1/3 gives 0.
TEST(BaseNumbers, Table)
{
    struct {
        long long num, den, q;
    } divs[] = {
        {5, 2, 2}, {7, 2, 4}, {-5, 2, -2}, {-7, 2, -4}, {10, 4, 2}, {14, 4, 4}, {1, 3, 0}, {2, 3, 1}, {0, 7, 0},
    };
    for (const auto &d : divs)
        EXPECT_EQ(divRoundHalfEven(d.num, d.den), d.q) << d.num << "/" << d.den;
    struct {
        double in;
        int decimals;
        double out;
    } rounds[] = {
        {2.5, 0, 2},          {3.5, 0, 4},          {-2.5, 0, -2},    {2.4, 0, 2},           {2.6, 0, 3},
        {605.125, 2, 605.12}, {605.135, 2, 605.14}, {0.125, 2, 0.12}, {12.345678, 2, 12.35},
    };
    // A row with 0 decimals calls the one-argument overload, so both overloads are covered; with 2
    // decimals, 605.125 goes down to 605.12 and 605.135 goes up to 605.14.
    for (const auto &r : rounds)
        EXPECT_DOUBLE_EQ(r.decimals ? RoundHalfEven(r.in, r.decimals) : RoundHalfEven(r.in), r.out) << r.in;
    struct {
        std::string in;
        std::optional<long long> out;
    } wholes[] = {
        {"42", 42},
        {"  7 ", 7},
        {"007", 7},
        {"", std::nullopt},
        {"4 2", std::nullopt},
        {"-1", std::nullopt},
        {"1.5", std::nullopt},
        {"999999999999", 999999999999LL},
        {"1000000000000", std::nullopt},
    };
    // wholeNumber takes digits with blanks around them and leading zeros. It refuses empty text,
    // an inner blank, a sign and a fraction, and it takes twelve nines while refusing ten to the
    // twelfth.
    for (const auto &w : wholes)
        EXPECT_EQ(wholeNumber(w.in), w.out) << w.in;
}

// The folder holds movie.mpg and MOVIE.MPG, two names that differ only in case, so the rows can
// show that an exact spelling is preferred over a case-blind one.
TEST(BaseCaseBlind, OneMeaningOfNotFound)
{
    const fs::path dir = testenv::freshDir("base-caseblind");
    fs::create_directories(dir / "VIDEO_TS");
    std::ofstream(dir / "Riped.d2v") << "x";
    std::ofstream(dir / "movie.mpg") << "x";
    std::ofstream(dir / "MOVIE.MPG") << "y";
    const std::string d = dir.string();
    struct {
        std::string folder, name;
        std::optional<std::string> found;
        std::string path;
    } cases[] = {
        {d, "riped.d2v", d + "/Riped.d2v", d + "/Riped.d2v"},       // another spelling is found
        {d + "/", "RIPED.D2V", d + "/Riped.d2v", d + "/Riped.d2v"}, // a trailing separator changes nothing
        {d, "MOVIE.MPG", d + "/MOVIE.MPG", d + "/MOVIE.MPG"},       // an exact match wins
        {d, "video_ts", d + "/VIDEO_TS", d + "/VIDEO_TS"},          // folders are entries too
        {d, "CellTimes.txt", std::nullopt, d + "/CellTimes.txt"},   // not found: written as named
        {d + "/missing", "x", std::nullopt, d + "/missing/x"},      // an unreadable folder: not found
        {d, "", std::nullopt, d + "/"},
    };
    // When nothing is found, findInFolderCaseBlind gives nullopt and pathInFolderCaseBlind still
    // gives folder, separator and the name as written, so the path is usable for writing a new
    // file.
    for (const auto &c : cases) {
        EXPECT_EQ(findInFolderCaseBlind(c.folder, c.name), c.found) << c.folder << " " << c.name;
        EXPECT_EQ(pathInFolderCaseBlind(c.folder, c.name), c.path) << c.folder << " " << c.name;
    }
    // pathCaseBlind corrects only the spelling of the last name: an existing file gets its stored
    // spelling, a new name is kept, and a path ending in a separator comes back unchanged.
    EXPECT_EQ(pathCaseBlind(d + "/RIPED.d2v"), d + "/Riped.d2v");
    EXPECT_EQ(pathCaseBlind(d + "/new.txt"), d + "/new.txt");
    EXPECT_EQ(pathCaseBlind(d + "/"), d + "/");
    fs::remove_all(dir);
}

TEST(BaseWholeFile, WrittenWholeOrNotAtAll)
{
    const fs::path dir = testenv::freshDir("base-wholefile");
    const std::string path = (dir / "CurrentBatch.tbe").string();
    std::string error, bytes;
    // The length-taking string constructor keeps the embedded NUL, so the round trip checks all
    // eight bytes, CR LF included, and not just the text before the NUL.
    ASSERT_TRUE(writeWholeFile(path, std::string("a\r\nb\0c\r\n", 8), error)) << error;
    ASSERT_TRUE(readWholeFile(path, bytes));
    EXPECT_EQ(bytes, std::string("a\r\nb\0c\r\n", 8));
    ASSERT_TRUE(writeWholeFile(path, "new", error));
    ASSERT_TRUE(readWholeFile(path, bytes));
    EXPECT_EQ(bytes, "new");
    // After two writes exactly one entry is left, so writeWholeFile leaves no extra file beside
    // its target.
    size_t entries = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir))
        ++entries;
    EXPECT_EQ(entries, 1u); // no temporary file left beside it
    // A parent folder that does not exist makes the write fail with a "Cannot create" message and
    // the read return false.
    EXPECT_FALSE(writeWholeFile((dir / "missing" / "x").string(), "x", error));
    EXPECT_NE(error.find("Cannot create"), std::string::npos) << error;
    EXPECT_FALSE(readWholeFile((dir / "missing" / "x").string(), bytes));
    fs::remove_all(dir);
}
