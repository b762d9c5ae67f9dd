#include "run/overwrite_check.h"

#include <filesystem>

#include "base/case_blind.h"
#include "base/text.h"
#include "encode/encoder_batch.h"
#include "run/job_writers.h"
#include "run/stage_commands.h"

namespace tw {

namespace fs = std::filesystem;

std::vector<std::string> FinalOutputs(const ConversionJob &job)
{
    const std::string &w = job.folder;
    std::vector<std::string> files;

    if (job.ripOnly()) {
        // The rip and its info file carry the file name as it stands.
        const std::string &name = job.name;
        for (int i = 1; i <= 9; ++i)
            files.push_back(w + "/" + name + "_" + std::to_string(i) + ".vob");
        files.push_back(w + "/" + name + ".d2v");
        files.push_back(w + "/" + name + "_1.twk");
        return files;
    }
    // A full run's own info file (Riped_1.twk) is a work file every run into the folder rewrites:
    // it is not the user's output, so it is not asked about.

    if (job.isDvd())
        return files;
    const std::string &n = job.name;
    EncoderBatchInput in = JobBatchInput(job);
    in.outputBase = w + "/" + n;
    const EncoderBatchPlan plan = planEncoderBatch(in);
    const int parts = plan.parts.value_or(1) < 1 ? 1 : plan.parts.value_or(1);
    for (int k = 1; k <= parts; ++k)
        files.push_back(parts == 1 ? w + "/" + n + ".mpg" : w + "/" + n + "_" + std::to_string(k) + ".mpg");
    if (job.output == OutputType::BinCueImage) {
        StageValues v;
        v.workFolder = w;
        v.fileName = n;
        for (int k = 1; k <= parts; ++k) {
            files.push_back(DiscImageBase(v, parts, k) + ".bin");
            files.push_back(DiscImageBase(v, parts, k) + ".cue");
        }
    }
    return files;
}

std::vector<std::string> ExistingFinalOutputs(const ConversionJob &job)
{
    std::vector<std::string> found;
    for (const std::string &f : FinalOutputs(job)) {
        const std::string real = pathCaseBlind(f);
        std::error_code ec;
        if (fs::exists(real, ec))
            found.push_back(real);
    }
    return found;
}

std::string OverwriteQuestion(const std::vector<std::string> &existing)
{
    std::string q = "These files exist:";
    for (const std::string &f : existing)
        q += "\r    " + f;
    return q + "\rReplace them?";
}

} // namespace tw
