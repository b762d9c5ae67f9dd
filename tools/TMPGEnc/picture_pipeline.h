// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures between the decoding thread, the scaling workers and the encoding thread. The
// decoding thread puts each output picture's source frame (a reference) in order; any free worker
// takes the oldest and scales it; the encoding thread takes the results back in picture order.
// At most `depth` pictures are under way at once. Either end can stop the exchange.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>

extern "C" {
#include <libavutil/frame.h>
}

namespace tmpgenc {

class PicturePipeline {
public:
    explicit PicturePipeline(int64_t depth) : depth_(depth) {}
    ~PicturePipeline()
    {
        for (auto &w : todo_)
            av_frame_free(&w.second);
        for (auto &r : ready_)
            av_frame_free(&r.second);
    }

    // Decoding side: source frame `src` (owned from here on) for picture `i`, pictures in order.
    // False when the exchange has been cancelled.
    bool put(int64_t i, AVFrame *src)
    {
        std::unique_lock<std::mutex> lock(m_);
        space_.wait(lock, [&] { return cancelled_ || i < next_ + depth_; });
        if (cancelled_) {
            av_frame_free(&src);
            return false;
        }
        todo_.emplace_back(i, src);
        ++put_;
        work_.notify_one();
        return true;
    }
    // Decoding side: no more pictures; `error` is empty when every picture was put.
    void finish(const std::string &error)
    {
        std::lock_guard<std::mutex> lock(m_);
        finished_ = true;
        if (!error.empty() && failure_.empty())
            failure_ = error;
        work_.notify_all();
        ready_cv_.notify_all();
    }
    // Worker side: the next source frame to scale, or false when there is no more work.
    bool take(int64_t &i, AVFrame *&src)
    {
        std::unique_lock<std::mutex> lock(m_);
        work_.wait(lock, [&] { return cancelled_ || finished_ || !todo_.empty(); });
        if (cancelled_ || todo_.empty())
            return false;
        i = todo_.front().first;
        src = todo_.front().second;
        todo_.pop_front();
        return true;
    }
    // Worker side: picture `i` made (owned from here on), or nullptr with the reason.
    void done(int64_t i, AVFrame *out, const std::string &error)
    {
        std::lock_guard<std::mutex> lock(m_);
        if (!out) {
            if (failure_.empty())
                failure_ = error;
            failed_ = true;
        } else if (cancelled_) {
            av_frame_free(&out);
        } else {
            ready_.emplace(i, out);
        }
        ready_cv_.notify_all();
    }
    // Encoding side: picture number next (the caller owns it), or nullptr with the reason once
    // no such picture will come.
    AVFrame *pop(std::string &error)
    {
        std::unique_lock<std::mutex> lock(m_);
        ready_cv_.wait(lock, [&] { return failed_ || ready_.count(next_) || (finished_ && put_ <= next_); });
        auto it = ready_.find(next_);
        if (it == ready_.end()) {
            error = failure_;
            return nullptr;
        }
        AVFrame *f = it->second;
        ready_.erase(it);
        ++next_;
        space_.notify_all();
        return f;
    }
    void cancel()
    {
        std::lock_guard<std::mutex> lock(m_);
        cancelled_ = true;
        space_.notify_all();
        work_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable space_, work_, ready_cv_;
    std::deque<std::pair<int64_t, AVFrame *>> todo_;
    std::map<int64_t, AVFrame *> ready_;
    const int64_t depth_;
    int64_t next_ = 0, put_ = 0;
    bool finished_ = false, cancelled_ = false, failed_ = false;
    std::string failure_;
};

} // namespace tmpgenc
