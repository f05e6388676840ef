#include "core/peripherals/scan_queue.h"

void ScanQueue::run_in_turn(std::function<void()> scan)
{
    pending_.push_back(std::move(scan));
    run_pending();
}

void ScanQueue::run_pending()
{
    // A scan's own steps may deliver another code (a confirmation sent to a
    // dialog, a nested event loop); it is queued, not run inside this one.
    if (running_)
        return;
    running_ = true;
    while (!waiting_ && !pending_.empty()) {
        const std::function<void()> next = std::move(pending_.front());
        pending_.pop_front();
        next();
    }
    running_ = false;
}

void ScanQueue::wait_for_parameter_file(std::function<void()> rest, std::function<bool()> read,
                                        std::chrono::milliseconds limit)
{
    waiting_ = Waiting{std::move(rest), std::move(read), clock_->now_ms(), limit, false};
}

bool ScanQueue::take_wait_over()
{
    if (!waiting_ || waiting_->resume_arranged)
        return false;
    const bool read = !waiting_->read || waiting_->read();
    // A reader that never gets to the file must not hold the scanner for good.
    if (!read && clock_->now_ms() - waiting_->since_ms < waiting_->limit.count())
        return false;
    waiting_->resume_arranged = true;
    return true;
}

void ScanQueue::resume()
{
    if (!waiting_)
        return;
    const std::function<void()> rest = std::move(waiting_->rest);
    waiting_.reset();
    const bool inside_a_scan = running_;
    running_ = true;
    if (rest)
        rest();
    running_ = inside_a_scan;
    run_pending();
}
