// SPDX-License-Identifier: GPL-3.0-or-later
// The window program started on an input (`tarnwick PATH`, as a file manager opens a file or a
// folder with it): the start-up scan reads that disc, whatever form it is named in, an info file
// is loaded, and a path without a DVD-Video is named in a message. The real platform and tools
// on the generated discs; the remembered settings are kept in memory.
#include <gtest/gtest.h>

#include <map>

#include "app/handlers.h"
#include "app/main_form.h"
#include "e2e_support.h"
#include "platform/linux_platform.h"
#include "scan/chosen_discs.h"
#include "support/quiet_desktop.h"

using namespace e2e;

namespace {

class StartPlatform : public tw::LinuxPlatform, public testenv::QuietDesktop {
public:
    std::vector<std::string> messages;
    std::map<std::string, std::string> settings;

    std::string appFolder() const override { return testenv::appDir().string(); }
    bool isInstalled() const override { return true; } // the build's folder, as appFolder says
    void messageBox(const std::string &text, const std::string &) override { messages.push_back(text); }
    std::string getSetting(const std::string &app, const std::string &section, const std::string &key,
                           const std::string &fallback) override
    {
        const auto it = settings.find(app + "/" + section + "/" + key);
        return it == settings.end() ? fallback : it->second;
    }
    void saveSetting(const std::string &app, const std::string &section, const std::string &key,
                     const std::string &value) override
    {
        settings[app + "/" + section + "/" + key] = value;
    }
    bool powerOff() override { return false; }
};

// The window's state after a start on `input`, as main() starts it.
struct Started {
    StartPlatform platform;
    tw::MainForm form{platform};
    explicit Started(const fs::path &input)
    {
        form.startInput = input.string();
        tw::MainForm_Load(form);
    }
    ~Started() { tw::ClearChosenDisc(); }
};

} // namespace

TEST(StartInput, TheDiscNamedOnTheCommandLineIsTheOneScanned)
{
    const fs::path base = testenv::freshDir("start-input");
    ::unsetenv("TARNWICK_DRIVES");
    const fs::path iso = base / "Pal Film.iso";
    run("genisoimage", {"-quiet", "-dvd-video", "-V", "PALFILM", "-o", q(iso), q(testenv::disc("pal169"))});
    ASSERT_TRUE(fs::exists(iso));
    struct Case {
        fs::path input;
        std::string inputFrom, format;
        size_t chains;
    } cases[] = {
        {iso, iso.string(), "PAL", 3},
        {testenv::disc("ntsc43"), testenv::disc("ntsc43").string(), "NTSC", 2},
        {testenv::disc("ntsc43") / "VIDEO_TS", testenv::disc("ntsc43").string(), "NTSC", 2},
        {testenv::disc("fields") / "VIDEO_TS/VIDEO_TS.IFO", testenv::disc("fields").string(), "PAL", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input.string());
        Started s(c.input);
        EXPECT_TRUE(s.platform.messages.empty()) << s.platform.messages[0];
        EXPECT_EQ(s.form.Text3.text, c.inputFrom);
        EXPECT_EQ(s.form.Chain.items.size(), c.chains);
        EXPECT_EQ(s.form.Combo1.text, c.format);
        // remembered as a disc chosen with ".." is
        EXPECT_EQ(tw::RememberedDiscs(s.platform).at(0), c.inputFrom + "/");
    }

    // An info file left by a rip: its choices come back and the rip is the input; no disc is
    // looked for (none is there to find, and nothing says so).
    const fs::path twk = base / "Film_1.twk";
    writeFile(twk, "VTS(01) PRG(1) 00:00:20.00 {20}\r\nPAL\r\n16:9 625 line (PAL)\r\n"
                   "1. 0xBD 0x80 AC3 2ch 48kHz en\r\nFilm\r\n");
    {
        Started s(twk);
        EXPECT_TRUE(s.platform.messages.empty()) << s.platform.messages[0];
        EXPECT_EQ(s.form.Text3.text, twk.string());
        EXPECT_EQ(s.form.Chain.text, "VTS(01) PRG(1) 00:00:20.00 {20}");
        EXPECT_EQ(s.form.Text1.text, "Film");
        EXPECT_TRUE(s.form.Chain.enabled);
    }

    // Something that holds no DVD-Video: the ".." button's message names it first, then the
    // start-up looks for a disc as usual.
    const fs::path text = base / "notes.txt";
    writeFile(text, "not a film\n");
    for (const fs::path &p : {text, base / "missing"}) {
        Started s(p);
        ASSERT_FALSE(s.platform.messages.empty());
        EXPECT_EQ(s.platform.messages[0].rfind("\"" + p.string() + "\" holds no DVD-Video.", 0), 0u)
            << s.platform.messages[0];
        EXPECT_TRUE(tw::RememberedDiscs(s.platform).empty());
    }
    fs::remove_all(base);
}
