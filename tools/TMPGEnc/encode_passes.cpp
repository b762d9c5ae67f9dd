// SPDX-License-Identifier: GPL-3.0-or-later
// Two-pass variable-rate encoding: the first pass measures every picture and writes nothing,
// the second spends the job's bits by those measures, so the stream's size comes close to
// average rate x length (a DVD's capacity is planned from it).
#include "encode.h"

#include <cstdio>

namespace tmpgenc {

int passCount(const Job &job)
{
    return job.rate == RateControl::VBR && job.passes >= 2 ? 2 : 1;
}

bool encodeJobPasses(const Job &job, const Plan &plan, const std::function<void()> &onFrame,
                     const std::atomic<bool> &stop, std::string &error)
{
    if (passCount(job) == 1)
        return encodeJob(job, plan, onFrame, stop, error);
    std::string log;
    Plan first = plan;
    first.pass = 1;
    first.passLog = &log;
    if (!encodeJob(job, first, onFrame, stop, error))
        return false;
    if (log.empty()) {
        error = "the first pass gathered no statistics";
        return false;
    }
    Plan second = plan;
    second.pass = 2;
    second.passLog = &log;
    if (encodeJob(job, second, onFrame, stop, error))
        return true;
    if (error.rfind(kSecondPassRefused, 0) != 0)
        return false;
    std::fprintf(stderr, "TMPGEnc: %s; encoding in one pass\n", error.c_str());
    error.clear();
    return encodeJob(job, plan, onFrame, stop, error);
}

} // namespace tmpgenc
