// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own help window: a page shown in a text browser, for a desktop on which no web
// browser can be started. Links between the page's sections work; a link to another document
// of the same folder opens in the window too.
#pragma once
#include <string>

class QWidget;

namespace tw {

// Opens `file` (an HTML page) in a new help window, optionally at its section `fragment`, and
// returns the window; nullptr, with the reason in `error`, when the page cannot be read.
QWidget *OpenHelpWindow(const std::string &file, const std::string &fragment, std::string &error);

} // namespace tw
