// SPDX-License-Identifier: GPL-3.0-or-later
// Everything the program's logic needs from the operating system (folders, drives, processes,
// top-level windows, power, the settings store), behind one interface. LinuxPlatform
// (linux_platform.h) is the real one; FakePlatform (tests/support/fake_platform.h, linked by the
// tests only) serves tests: it records commands and answers with canned results. What the desktop shows (message boxes,
// dialogs, opening a page) is the other seam, Desktop (desktop.h).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/command.h"

namespace tw {

// One drive that may hold a DVD-Video: its root folder (with a trailing '/') and whether it
// is an optical drive.
struct Drive {
    std::string root;
    bool optical = false;
    bool standIn = false; // a TARNWICK_DRIVES entry: a DVD-Video folder or an image taken as a drive
};

class Platform {
public:
    virtual ~Platform() = default;

    // --- folders -----------------------------------------------------------------------
    // The application folder: where the program runs from, without a trailing separator.
    virtual std::string appFolder() const = 0;
    // The private scratch folder of this process (mode 0700, removed at exit), without a
    // trailing separator. Tools get it as TARNWICK_SCRATCH.
    virtual std::string scratchFolder() = 0;
    // The path itself when it exists (a trailing separator stays), else the empty text.
    virtual std::string shortPath(const std::string &path) = 0;
    // True when the program runs from its installed folder (or the build tree's app folder).
    virtual bool isInstalled() const = 0;
    // The folder the program is meant to be installed in (for the install-folder message).
    virtual std::string installFolder() const = 0;

    // --- drives ----------------------------------------------------------------------------
    // Mounted optical drives in device order, then the TARNWICK_DRIVES folders.
    virtual std::vector<Drive> drives() = 0;
    // The volume label of the drive whose root is given (with trailing '/'), or "".
    virtual std::string volumeLabel(const std::string &root) = 0;

    // --- processes -------------------------------------------------------------------------
    // Starts the command and returns when it has ended, keeping the window's events flowing
    // meanwhile (timers tick, windows repaint), with how it ended: its exit status or the
    // signal that ended it, whether it could be started at all, and its last lines.
    // `onOutputLine`, when given, receives each line the tool prints (when the command has no
    // stdoutFile).
    virtual CommandOutcome runCommand(const Command &cmd,
                                      const std::function<void(const std::string &line)> &onOutputLine = {}) = 0;
    // "No File" (no such file), "True" (it exists and a writer still holds it), "False".
    virtual std::string fileInUse(const std::string &path) = 0;

    // --- top-level windows -----------------------------------------------------------------
    // The first visible, unowned top-level window whose title matches the pattern
    // (see matchTitlePattern), or 0.
    virtual uint64_t findTopWindow(const std::string &pattern) = 0;
    // Asks the first matching window to close; true when one was found and asked.
    virtual bool closeAppByTitle(const std::string &pattern) = 0;

    // --- power -----------------------------------------------------------------------------
    // Requests the machine's power-off. Never does anything while TARNWICK_NO_POWEROFF is set.
    // Returns true when the request was issued.
    virtual bool powerOff() = 0;

    // --- settings store (application, section, key) ----------------------------------------
    virtual std::string getSetting(const std::string &app, const std::string &section, const std::string &key,
                                   const std::string &fallback) = 0;
    virtual void saveSetting(const std::string &app, const std::string &section, const std::string &key,
                             const std::string &value) = 0;
};

// The window-title match of the window search: '*' any run, '?' any one character, '#' one
// digit, [abc] [!abc] [a-z] one character of (not of) the list; pattern and title are compared
// upper-cased, and when the pattern ends in '*' the title's outer blanks are ignored.
bool matchTitlePattern(const std::string &pattern, const std::string &title);

} // namespace tw
