// SPDX-License-Identifier: GPL-3.0-or-later
// A disc scan as JSON (`tarnwick-cli scan --json`; the fields are described in
// docs/scan-json.md).
#pragma once
#include <string>

#include "scan/disc_scan.h"

namespace tw {

// One JSON object, indented by two blanks, ending with a line feed.
std::string DiscScanJson(const DiscScan &scan);

// A text as a JSON string, quotes included (control characters and bytes that are not UTF-8
// escaped as \uXXXX, the latter as the Latin-1 character of the byte).
std::string JsonString(const std::string &text);

} // namespace tw
