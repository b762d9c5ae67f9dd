// SPDX-License-Identifier: GPL-3.0-or-later
// The run's private work folder: made with mkdtemp (mode 0700) inside the output folder, so the
// finished outputs are renamed into place on one file system and no fixed name in the output
// folder is ever a work file. It is noted in the process's scratch folder, so that the next start
// removes it when the program was killed before it could.
#pragma once
#include <string>

#include "run/conversion_job.h"

namespace tw {

// The work folder as a plan made before the run shows it: <output folder>/.tarnwick-work-XXXXXX.
std::string PlannedWorkFolder(const ConversionJob &job);

class RunWorkFolder {
public:
    RunWorkFolder() = default;
    RunWorkFolder(const RunWorkFolder &) = delete;
    RunWorkFolder &operator=(const RunWorkFolder &) = delete;
    ~RunWorkFolder() = default; // a kept folder stays; remove() is the run's to call

    // Makes the folder in the job's output folder and notes it in `scratch`; false with `error`.
    bool make(const ConversionJob &job, const std::string &scratch, std::string &error);
    // The folder, without a trailing '/'; "" before make().
    const std::string &path() const { return path_; }
    // True when the folder holds nothing (or was never made).
    bool empty() const;
    // Removes the folder and all in it (links are removed, never followed).
    void remove();

private:
    std::string path_;
};

} // namespace tw
