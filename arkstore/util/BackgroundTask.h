// One piece of work at a time beside the caller: a flush that need not hold
// up the caller (the journal's flag cleared after a save, the data file
// flushed while the journal is). With threads off, Start runs the work at
// once on the caller's thread, so that tests counting every write see one
// fixed order.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>

namespace ark {

class BackgroundTask {
public:
    explicit BackgroundTask(bool threads = true) : threads_(threads) {}
    ~BackgroundTask() { (void)Wait(); }
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    void SetThreads(bool threads) { threads_ = threads; }

    // Waits for the work started before, then starts this.
    void Start(std::function<int32_t()> work);
    // Waits for the work started last; its result, or 0 when there was none
    // (or its result was taken already).
    [[nodiscard]] int32_t Wait();
    bool Pending() const { return pending_; }

private:
    bool threads_;
    bool pending_ = false;
    int32_t result_ = 0;
    std::thread thread_;
};

}  // namespace ark
