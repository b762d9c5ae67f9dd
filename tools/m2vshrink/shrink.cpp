// SPDX-License-Identifier: GPL-3.0-or-later
#include "shrink.h"
#include "common/safe_output.h"
#include "requantiser.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace m2vshrink {

namespace {

constexpr int kPictureStart = 0x00, kSequenceHeader = 0xB3, kSequenceEnd = 0xB7, kGroupStart = 0xB8;

// How much finer than B pictures the pictures others predict from are quantised: an error in
// an I picture stays in every picture of its group, one in a P picture in those after it.
constexpr double kTypeScale[4] = {1.0, 0.80, 0.90, 1.0};
// The weight of a bit against the squared error, in new quantiser steps squared.
constexpr double kLambda = 0.12;
// How many pictures behind the one being handed out the strength is steered by.
constexpr size_t kLag = 4;
// Every this many pictures one is re-quantised on trial.
constexpr int kTrialEvery = 48;
// ... but at least this many are tried where the stream has them.
constexpr int64_t kTrialPictures = 40;
// How many times the strengths that bracket the size are halved (in logarithms) on trial.
constexpr int kTrialSteps = 3;
// The strengths: below 1 the quantiser stays and only fewer coefficients are dropped (none at
// the weakest); above 1 the quantiser grows with it.
constexpr double kWeakest = 0.5, kStrongest = 64.0;

// The input, mapped.
class MappedFile {
public:
    ~MappedFile()
    {
        if (data_)
            ::munmap(const_cast<uint8_t *>(data_), size_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool open(const std::string &path, std::string &error)
    {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
            error = "cannot open " + path + ": " + std::strerror(errno);
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            error = path + " is not a file";
            return false;
        }
        size_ = size_t(st.st_size);
        if (size_ == 0)
            return true;
        void *p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
        if (p == MAP_FAILED) {
            error = "cannot read " + path + ": " + std::strerror(errno);
            return false;
        }
        ::madvise(p, size_, MADV_SEQUENTIAL);
        data_ = static_cast<const uint8_t *>(p);
        return true;
    }
    const uint8_t *data() const { return data_; }
    size_t size() const { return size_; }

private:
    int fd_ = -1;
    const uint8_t *data_ = nullptr;
    size_t size_ = 0;
};

// A stretch of the stream: a picture (its header up to the next picture, GOP or sequence
// header), or the headers between pictures.
struct Segment {
    size_t offset = 0, size = 0;
    bool picture = false;
    int type = 0;
    size_t sliceBytes = 0;
};

size_t nextStart(const uint8_t *p, size_t from, size_t size)
{
    for (size_t i = from; i + 3 <= size;) {
        const void *z = std::memchr(p + i, 0, size - i - 2);
        if (!z)
            return size;
        i = size_t(static_cast<const uint8_t *>(z) - p);
        if (p[i + 1] == 0 && p[i + 2] == 1)
            return i;
        ++i;
    }
    return size;
}

std::vector<Segment> segments(const uint8_t *p, size_t size, const std::function<void(double)> &progress)
{
    std::vector<Segment> list;
    Segment cur;
    size_t at = nextStart(p, 0, size);
    cur.offset = 0;
    size_t lastReport = 0;
    while (at < size) {
        const size_t next = nextStart(p, at + 3, size);
        const int code = at + 3 < size ? p[at + 3] : -1;
        const bool boundary =
            code == kPictureStart || code == kSequenceHeader || code == kGroupStart || code == kSequenceEnd;
        if (boundary && (cur.picture || code == kPictureStart) && at > cur.offset) {
            cur.size = at - cur.offset;
            list.push_back(cur);
            cur = Segment{};
            cur.offset = at;
        }
        if (code == kPictureStart) {
            cur.picture = true;
            cur.type = at + 5 < size ? (p[at + 5] >> 3) & 7 : 0;
        } else if (code >= 0x01 && code <= 0xAF) {
            cur.sliceBytes += next - at;
        }
        at = next;
        if (progress && at - lastReport > (size_t(64) << 20)) {
            lastReport = at;
            progress(double(at) / double(size));
        }
    }
    cur.size = size - cur.offset;
    if (cur.size)
        list.push_back(cur);
    return list;
}

// Reads the sequence headers and extensions of a header segment into `seq`.
void readHeaders(Sequence &seq, const uint8_t *p, const Segment &s)
{
    const size_t end = s.offset + s.size;
    for (size_t at = nextStart(p, s.offset, end); at < end;) {
        const size_t next = nextStart(p, at + 3, end);
        readSequenceUnit(seq, p + at, next - at);
        at = next;
    }
}

Strength strengthFor(double strength, int type)
{
    const double m = strength * kTypeScale[type >= 1 && type <= 3 ? type : 3];
    Strength s;
    s.scale = std::max(1.0, m);
    const double weak = std::clamp((m - kWeakest) / (1 - kWeakest), 0.0, 1.0);
    s.lambda = kLambda * std::max(weak * weak, 1e-6);
    return s;
}

// One stretch of the stream for the workers: a picture to re-quantise (a header segment is
// written as it is).
struct Job {
    size_t segment = 0;
    Sequence seq;
    Strength strength;
    const uint8_t *unit = nullptr;
    size_t size = 0;
    std::vector<uint8_t> out;
    PictureResult result;
    bool done = false;
};

// Threads that re-quantise the pictures handed to them, each with its own Requantiser.
class Workers {
public:
    explicit Workers(int threads)
    {
        const int n = threads > 0 ? threads : int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
        for (int k = 0; k < n; ++k)
            threads_.emplace_back([this] { work(); });
    }
    ~Workers()
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            closing_ = true;
        }
        todo_cv_.notify_all();
        for (auto &t : threads_)
            t.join();
    }
    Workers(const Workers &) = delete;
    Workers &operator=(const Workers &) = delete;

    void add(Job *job)
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            todo_.push_back(job);
        }
        todo_cv_.notify_one();
    }
    void wait(Job &job)
    {
        std::unique_lock<std::mutex> lock(m_);
        done_cv_.wait(lock, [&] { return job.done; });
    }

private:
    void work()
    {
        Requantiser rq;
        for (;;) {
            Job *job = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_);
                todo_cv_.wait(lock, [&] { return closing_ || !todo_.empty(); });
                if (todo_.empty())
                    return;
                job = todo_.front();
                todo_.pop_front();
            }
            job->result = rq.picture(job->seq, job->unit, job->size, job->strength, job->out);
            {
                std::lock_guard<std::mutex> lock(m_);
                job->done = true;
            }
            done_cv_.notify_all();
        }
    }

    std::mutex m_;
    std::condition_variable todo_cv_, done_cv_;
    std::deque<Job *> todo_;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

// The strength at which the trial pictures shrink their slices to `ratio`: a few pictures spread
// over the film, quantised at strengths halved in between until the one that fits is found.
double trialScale(const uint8_t *p, const std::vector<Segment> &list, double ratio, Workers &workers,
                  const std::function<void(double)> &progress)
{
    int64_t pictures = 0;
    for (const Segment &s : list)
        pictures += s.picture ? 1 : 0;
    // A short stream has more of its pictures tried, so that enough are.
    const int64_t every = std::clamp<int64_t>(pictures / kTrialPictures, 1, kTrialEvery);
    std::vector<size_t> trial;
    std::vector<size_t> headers; // the header segment before each trial picture
    size_t lastHeader = 0;
    int64_t n = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].picture) {
            lastHeader = i;
            continue;
        }
        if (n++ % every == every / 2) {
            trial.push_back(i);
            headers.push_back(lastHeader);
        }
    }
    if (trial.empty())
        return 1.0;
    // The trial pictures with the sequence state each is read in.
    std::vector<Job> jobs(trial.size());
    {
        Sequence seq;
        size_t fed = SIZE_MAX;
        for (size_t k = 0; k < trial.size(); ++k) {
            if (headers[k] != fed) {
                readHeaders(seq, p, list[headers[k]]);
                fed = headers[k];
            }
            const Segment &s = list[trial[k]];
            readPictureMatrices(seq, p + s.offset, s.size);
            jobs[k].segment = trial[k];
            jobs[k].seq = seq;
            jobs[k].unit = p + s.offset;
            jobs[k].size = s.size;
        }
    }
    // All of them re-quantised by the workers at once, their sizes added up in order.
    auto sizeAt = [&](double scale) {
        for (Job &job : jobs) {
            job.strength = strengthFor(scale, list[job.segment].type);
            job.out.clear();
            job.done = false;
            workers.add(&job);
        }
        size_t in = 0, out = 0;
        for (Job &job : jobs) {
            workers.wait(job);
            in += job.result.slicesIn;
            out += job.result.slicesOut;
        }
        return in ? double(out) / double(in) : 1.0;
    };
    // The ratio falls with the strength, in steps (where the coefficients of one level go):
    // a bracket around the ratio wanted is found by doubling the strength, then halved in
    // logarithms; the answer lies between its ends where the line through them (in
    // logarithms) meets the ratio.
    double lo = 1.0, rLo = sizeAt(lo), hi = 2.0, rHi = 0;
    if (rLo <= ratio) {
        hi = lo;
        rHi = rLo;
        lo = kWeakest;
        rLo = 1.0; // nothing dropped
    } else {
        rHi = sizeAt(hi);
        while (rHi > ratio && hi < kStrongest) {
            lo = hi;
            rLo = rHi;
            hi = std::min(hi * 2, kStrongest);
            rHi = sizeAt(hi);
        }
        if (rHi > ratio)
            return hi;
    }
    for (int step = 0; step < kTrialSteps; ++step) {
        if (progress)
            progress(double(step + 1) / kTrialSteps);
        const double mid = std::sqrt(lo * hi), r = sizeAt(mid);
        if (std::abs(r / ratio - 1) < 0.003)
            return mid;
        (r > ratio ? lo : hi) = mid;
        (r > ratio ? rLo : rHi) = r;
    }
    if (rLo <= rHi * 1.0001)
        return std::sqrt(lo * hi);
    const double t = (std::log(rLo) - std::log(ratio)) / (std::log(rLo) - std::log(rHi));
    return std::exp(std::log(lo) + std::clamp(t, 0.0, 1.0) * (std::log(hi) - std::log(lo)));
}

// The output, written where no one else can reach it (tools/common/safe_output.h) through a
// large buffer, and given its name when complete.
class Output {
public:
    ~Output()
    {
        if (file_)
            std::fclose(file_);
    }
    bool open(const std::string &path, std::string &error)
    {
        if (!out_.create(path, error))
            return false;
        const int fd = ::dup(out_.fd());
        file_ = fd < 0 ? nullptr : ::fdopen(fd, "wb");
        if (!file_) {
            if (fd >= 0)
                ::close(fd);
            error = "cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
        std::setvbuf(file_, nullptr, _IOFBF, size_t(1) << 20);
        return true;
    }
    bool write(const uint8_t *p, size_t n)
    {
        written_ += n;
        return std::fwrite(p, 1, n, file_) == n;
    }
    bool commit(std::string &error)
    {
        const bool ok = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
        const int saved = errno;
        std::fclose(file_);
        file_ = nullptr;
        if (!ok) {
            error = "cannot write " + out_.finalPath().string() + ": " + std::strerror(saved);
            return false;
        }
        return out_.commit(error);
    }
    uint64_t written() const { return written_; }

private:
    tw::SafeOutput out_;
    FILE *file_ = nullptr;
    uint64_t written_ = 0;
};

} // namespace

bool shrinkStream(const ShrinkRequest &request, ShrinkReport &report, std::string &error)
{
    MappedFile in;
    if (!in.open(request.input, error))
        return false;
    const uint8_t *p = in.data();
    report.inputBytes = in.size();
    auto progress = [&](double from, double to) {
        return [&request, from, to](double f) {
            if (request.progress)
                request.progress(from + (to - from) * f);
        };
    };
    const std::vector<Segment> list = segments(p, in.size(), progress(0, 0.05));
    uint64_t sliceBytes = 0;
    int64_t pictures = 0;
    for (const Segment &s : list)
        if (s.picture) {
            sliceBytes += s.sliceBytes;
            ++pictures;
        }
    if (pictures == 0) {
        error = request.input + " holds no MPEG video pictures";
        return false;
    }
    Output out;
    if (!out.open(request.output, error))
        return false;
    const uint64_t fixed = in.size() - sliceBytes;
    const double ratio = request.targetBytes > fixed ? double(request.targetBytes - fixed) / double(sliceBytes) : 0.01;
    if (request.targetBytes >= in.size()) {
        report.copied = true;
        if (in.size() && !out.write(p, in.size())) {
            error = "cannot write " + request.output;
            return false;
        }
        report.outputBytes = out.written();
        if (request.progress)
            request.progress(1);
        return out.commit(error);
    }
    Workers workers(request.threads);
    const double first = trialScale(p, list, ratio, workers, progress(0.05, 0.15));
    report.firstScale = first;

    // Each picture's strength follows the first one, raised while the output runs ahead of the
    // planned share of its slices and lowered while it lags (100 pictures' worth of bytes, fewer
    // near the end, double or halve it). The pictures are re-quantised by the workers; a
    // picture's strength is set from the pictures up to kLag before it, whatever the number of
    // workers, so that the output is the same bytes on any machine.
    const double perPicture = std::max(1.0, ratio * double(sliceBytes) / double(pictures));
    int64_t left = pictures;
    double inSlices = 0, outSlices = 0;
    uint64_t done = 0;
    auto report01 = progress(0.15, 1.0);
    std::deque<std::unique_ptr<Job>> queue;
    Sequence seq;
    // Writes the oldest job once it is done.
    auto writeOldest = [&]() {
        std::unique_ptr<Job> job = std::move(queue.front());
        queue.pop_front();
        workers.wait(*job);
        const Segment &s = list[job->segment];
        bool ok = true;
        if (!s.picture) {
            ok = out.write(p + s.offset, s.size);
        } else {
            inSlices += double(job->result.slicesIn);
            outSlices += double(job->result.slicesOut);
            report.damagedSlices += job->result.damagedSlices;
            if (s.type >= 1 && s.type <= 3)
                ++report.pictures[s.type];
            ok = out.write(job->out.data(), job->out.size());
        }
        done += s.size;
        if ((done & 0xFFFFF) < s.size)
            report01(double(done) / double(in.size()));
        return ok;
    };
    for (size_t i = 0; i < list.size(); ++i) {
        const Segment &s = list[i];
        if (request.stop && *request.stop) {
            error = "stopped";
            return false;
        }
        while (queue.size() >= kLag)
            if (!writeOldest()) {
                error = "cannot write " + request.output;
                return false;
            }
        auto job = std::make_unique<Job>();
        job->segment = i;
        if (!s.picture) {
            readHeaders(seq, p, s);
            job->done = true;
        } else {
            readPictureMatrices(seq, p + s.offset, s.size);
            // Towards the end the steering tightens, so that the last pictures still bring the
            // whole film to its size.
            const double window = perPicture * double(std::clamp<int64_t>(left / 4, 10, 100));
            const double lead = outSlices - ratio * inSlices;
            const double scale = std::clamp(first * std::exp2(lead / window), kWeakest, kStrongest);
            --left;
            job->seq = seq;
            job->strength = strengthFor(scale, s.type);
            job->unit = p + s.offset;
            job->size = s.size;
            workers.add(job.get());
        }
        queue.push_back(std::move(job));
    }
    while (!queue.empty())
        if (!writeOldest()) {
            error = "cannot write " + request.output;
            return false;
        }
    report.outputBytes = out.written();
    report01(1);
    return out.commit(error);
}

} // namespace m2vshrink
