// SPDX-License-Identifier: GPL-3.0-or-later
// Folders and the settings store.
#include "platform/linux_platform.h"
#include "platform/scratch_folder.h"

#include "common/disc_image.h"

#include <QSettings>
#include <QString>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tw {

namespace {

QString q(const std::string &s)
{
    return QString::fromStdString(s);
}

// The folder of the running executable.
std::string executableFolder()
{
    std::error_code ec;
    // The executable's path from its /proc link; when that cannot be read, the current working
    // folder is used instead.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty())
        return fs::current_path(ec).string();
    return exe.parent_path().string();
}

std::string withoutTrailingSlash(std::string s)
{
    // Strips every trailing '/', but a lone "/" stays as it is: "/opt/tw//" becomes "/opt/tw".
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

} // namespace

LinuxPlatform::LinuxPlatform() : appFolder_(withoutTrailingSlash(executableFolder())) {}

LinuxPlatform::~LinuxPlatform()
{
    // The scratch folder exists only if scratchFolder() was ever called and succeeded; errors
    // while removing it are ignored.
    if (!scratch_.empty()) {
        std::error_code ec;
        fs::remove_all(scratch_, ec);
    }
}

std::string LinuxPlatform::appFolder() const
{
    return appFolder_;
}

std::string LinuxPlatform::scratchFolder()
{
    // Made lazily on the first call. Once a failure has left scratchError_ non-empty, later calls
    // return "" without trying again.
    if (scratch_.empty() && scratchError_.empty())
        scratch_ = MakeScratchFolder("tarnwick-", scratchError_);
    return scratch_;
}

std::string LinuxPlatform::shortPath(const std::string &path)
{
    if (path.empty())
        return {};
    std::error_code ec;
    // No short form exists here. The path comes back unchanged when it exists on disk or inside a
    // disc image, otherwise as "".
    if (!fs::exists(path, ec) && !discPathExists(path))
        return {};
    return path;
}

bool LinuxPlatform::isInstalled() const
{
    std::error_code ec;
    const fs::path app(appFolder_);
    const fs::path inst(TARNWICK_INSTALL_DIR);
    // When either folder is missing, equivalent() reports through ec and yields false, so the
    // checks below still run.
    if (fs::equivalent(app, inst, ec))
        return true;
    // An installed copy under another prefix (a package's, or a staging DESTDIR): the program in
    // <prefix>/lib/tarnwick beside the prefix's desktop entry.
    if (app.filename() == "tarnwick" && app.parent_path().filename() == "lib" &&
        fs::exists(app.parent_path().parent_path() / "share/applications" / (TARNWICK_APP_ID ".desktop"), ec))
        return true;
    // The build tree's application folder: "app" beside the build's CMakeCache.txt.
    return app.filename() == "app" && fs::exists(app.parent_path() / "CMakeCache.txt", ec);
}

std::string LinuxPlatform::installFolder() const
{
    return TARNWICK_INSTALL_DIR;
}

std::string LinuxPlatform::getSetting(const std::string &app, const std::string &section, const std::string &key,
                                      const std::string &fallback)
{
    // Each call opens a fresh store keyed by "Tarnwick" and the app name. A missing key yields the
    // fallback.
    QSettings s(QStringLiteral("Tarnwick"), q(app));
    s.beginGroup(q(section));
    const QVariant v = s.value(q(key));
    return v.isValid() ? v.toString().toStdString() : fallback;
}

void LinuxPlatform::saveSetting(const std::string &app, const std::string &section, const std::string &key,
                                const std::string &value)
{
    QSettings s(QStringLiteral("Tarnwick"), q(app));
    s.beginGroup(q(section));
    // QSettings writes the value out by the time `s` is destroyed, at the end of this call.
    s.setValue(q(key), q(value));
}

} // namespace tw
