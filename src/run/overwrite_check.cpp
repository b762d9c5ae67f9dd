// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/overwrite_check.h"

#include <filesystem>

#include "base/case_blind.h"
#include "run/run_plan.h"

namespace tw {

namespace fs = std::filesystem;

std::vector<std::string> ExistingFinalOutputs(const RunPlan &plan)
{
    std::vector<std::string> found;
    // The plan's outputs are checked before its earlier parts, and hits from both go into one list
    // in that order.
    for (const auto *list : {&plan.outputs, &plan.earlierParts})
        for (const std::string &f : *list) {
            const std::string real = pathCaseBlind(f);
            std::error_code ec;
            // symlink_status makes a link count as existing even when its target is gone. A status
            // error reads as not found.
            if (fs::exists(fs::symlink_status(real, ec)))
                found.push_back(real);
        }
    return found;
}

std::string OverwriteQuestion(const std::vector<std::string> &existing)
{
    std::string q = "These files exist:";
    // Each path goes on its own line, indented four spaces. An empty list still gives the question
    // with no paths.
    for (const std::string &f : existing)
        q += "\r    " + f;
    return q + "\rReplace them?";
}

} // namespace tw
