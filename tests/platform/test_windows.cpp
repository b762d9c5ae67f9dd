// SPDX-License-Identifier: GPL-3.0-or-later
// The window search and close over a real X display (run under xvfb-run).
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "platform/linux_platform.h"

// Xlib's macros (None, Bool, Status) must come after the test framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Each test gets its own connection to the display named by DISPLAY, or is skipped when there is
// none, and the two atoms that make up a close request are looked up once so askedToClose can
// recognise that request.
class XWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The DISPLAY check comes first, so no connection is tried without it; after a skip dpy
        // stays null, and TearDown relies on that.
        if (!std::getenv("DISPLAY") || !(dpy = XOpenDisplay(nullptr)))
            GTEST_SKIP() << "no X display";
        protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
        del = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    }
    void TearDown() override
    {
        // Only a connection that SetUp opened is closed; by Xlib's default, closing it also
        // destroys every window this test created.
        if (dpy)
            XCloseDisplay(dpy);
    }

    // A top-level window with the title; `mapped` shows it; `owner` makes it an owned pop-up.
    Window make(const std::string &title, bool mapped = true, Window owner = 0, bool closable = true)
    {
        // A child of the root window is a top-level window, which is the only kind the search is
        // meant to look at.
        Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 10, 10, 100, 50, 0, 0, 0);
        XStoreName(dpy, w, title.c_str());
        // Listing WM_DELETE_WINDOW in WM_PROTOCOLS is what offers a polite close; with closable
        // false the window refuses it.
        if (closable)
            XSetWMProtocols(dpy, w, &del, 1);
        if (owner)
            XSetTransientForHint(dpy, w, owner);
        if (mapped)
            XMapWindow(dpy, w);
        // XSync waits until the server has handled the name, hints and map, so the platform sees
        // them before the test asks.
        XSync(dpy, False);
        return w;
    }

    // True when the window received a close request.
    bool askedToClose(Window w)
    {
        // The sync lets the server handle every pending request and delivers any reply events
        // before the queue is searched.
        XSync(dpy, False);
        XEvent ev;
        bool asked = false;
        // Every ClientMessage queued for w is taken, even after a match, so none is left over for
        // a later check; only WM_PROTOCOLS carrying WM_DELETE_WINDOW counts.
        while (XCheckTypedWindowEvent(dpy, w, ClientMessage, &ev))
            asked = asked || (ev.xclient.message_type == protocols && static_cast<Atom>(ev.xclient.data.l[0]) == del);
        return asked;
    }

    // A title no other test's window carries.
    std::string unique(const std::string &base)
    {
        // For example "owner 4242-1": the process id keeps test processes sharing one display
        // apart, and the serial keeps the windows of one test apart.
        return base + " " + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    }

    Display *dpy = nullptr;
    Atom protocols = 0, del = 0;
    int serial = 0;
    tw::LinuxPlatform platform;
};

// Matching ignores letter case but needs the whole title: adding text before or after it finds
// nothing.
TEST_F(XWindows, FindsMappedWindowIgnoringCase)
{
    const std::string title = unique("TMPGEnc");
    const Window w = make(title);
    std::string lower = title;
    for (auto &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(platform.findTopWindow(lower), w);
    EXPECT_EQ(platform.findTopWindow(title + " x"), 0u);
    EXPECT_EQ(platform.findTopWindow("x" + title), 0u);
}

// The titles match, but a window that was never mapped and a pop-up with an owner are neither
// found nor asked to close.
TEST_F(XWindows, HiddenAndOwnedWindowsAreSkipped)
{
    const std::string title = unique("Tarnwick v1.14d");
    const Window hidden = make(title, false);
    const Window owner = make(unique("owner"));
    const Window owned = make(title, true, owner);
    EXPECT_EQ(platform.findTopWindow(title), 0u);
    EXPECT_FALSE(platform.closeAppByTitle(title));
    EXPECT_FALSE(askedToClose(hidden));
    EXPECT_FALSE(askedToClose(owned));
}

TEST_F(XWindows, OnlyTheFirstMatchIsClosed)
{
    const std::string title = unique("TMPGEnc");
    const Window below = make(title);
    const Window top = make(title); // created later: on top of the stacking order
    EXPECT_EQ(platform.findTopWindow(title), top);
    EXPECT_TRUE(platform.closeAppByTitle(title));
    EXPECT_TRUE(askedToClose(top));
    EXPECT_FALSE(askedToClose(below));
}

// The title is padded with two blanks on each side: the bare core finds nothing, but the core
// followed by "*" finds the window.
TEST_F(XWindows, TrailingAsteriskTrimsTheTitle)
{
    const std::string core = unique("TMPGEnc");
    const Window w = make("  " + core + "  ");
    EXPECT_EQ(platform.findTopWindow(core), 0u);
    EXPECT_EQ(platform.findTopWindow(core + "*"), w);
}

// The window is found, but the close is refused because the window lists no delete protocol.
TEST_F(XWindows, WindowWithoutDeleteProtocolRefusesTheClose)
{
    const std::string title = unique("Stubborn");
    const Window w = make(title, true, 0, false);
    EXPECT_EQ(platform.findTopWindow(title), w);
    EXPECT_FALSE(platform.closeAppByTitle(title));
}

// This test uses no fixture, so it runs even where there is no display.
TEST(XWindowsWithoutDisplay, NothingIsFound)
{
    const char *d = std::getenv("DISPLAY");
    // A copy is kept because unsetenv may make the pointer returned by getenv invalid.
    const std::string saved = d ? d : "";
    ::unsetenv("DISPLAY");
    tw::LinuxPlatform platform;
    EXPECT_EQ(platform.findTopWindow("*"), 0u);
    EXPECT_FALSE(platform.closeAppByTitle("*"));
    if (d)
        ::setenv("DISPLAY", saved.c_str(), 1);
}

} // namespace
