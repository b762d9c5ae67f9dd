// SPDX-License-Identifier: GPL-3.0-or-later
// One run at a time per output: a run holds an exclusive lock on ".<name>.tarnwick-lock" in its
// output folder from before its first question to its end, so that a second run of the same name
// into the same folder is refused at once instead of sharing the first one's files. The lock file
// holds the process id of the run that holds it, for the message; it goes when the lock is let go.
#pragma once
#include <string>

namespace tw {

class OutputLock {
public:
    OutputLock() = default;
    OutputLock(const OutputLock &) = delete;
    OutputLock &operator=(const OutputLock &) = delete;
    ~OutputLock() { release(); }

    // Takes the lock of `name` in `folder`; false with the refusal in `error` when another run
    // holds it or the lock file cannot be made (a link planted at its name is never followed).
    bool take(const std::string &folder, const std::string &name, std::string &error);
    void release();

private:
    int fd_ = -1;
    std::string path_;
};

// The name of the lock file of an output name.
std::string OutputLockName(const std::string &name);

} // namespace tw
