// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's power-off request: `systemctl poweroff`, started as an argument vector (no
// shell) and not waited for, as the run's last act. It goes through systemd-logind, which
// decides whether this user may switch the machine off. Nothing is requested while
// TARNWICK_NO_POWEROFF is set (whatever its value): tests and CI run with it, and as CI runs
// as root, one request there would switch the machine off.
#include "platform/linux_platform.h"

#include <QProcess>
#include <QStringList>

#include <cstdlib>
#include <unistd.h>

namespace tw {

namespace {

// systemctl where systemd puts it; "" when there is none.
QString systemctlProgram()
{
    for (const char *p : {"/usr/bin/systemctl", "/bin/systemctl"})
        if (::access(p, X_OK) == 0)
            return QString::fromLatin1(p);
    return {};
}

} // namespace

bool LinuxPlatform::powerOff()
{
    if (std::getenv("TARNWICK_NO_POWEROFF") != nullptr)
        return false;
    const QString program = systemctlProgram();
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, {QStringLiteral("poweroff")});
}

} // namespace tw
