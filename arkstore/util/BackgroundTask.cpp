#include "arkstore/util/BackgroundTask.h"

#include <system_error>
#include <utility>

#include "secure/Wipe.h"

namespace ark {

void BackgroundTask::Start(std::function<int32_t()> work) {
    (void)Wait();
    pending_ = true;
    result_ = 0;
    if (threads_) {
        try {
            thread_ = std::thread([this, work = std::move(work)] {
                result_ = work();
                // The thread's stack outlives it (the C library keeps it for
                // the next thread): what the work left there goes now.
                secure::WipeUnusedStack();
            });
            return;
        } catch (const std::system_error&) {
            // No thread to be had: the work runs here.
        }
    }
    result_ = work();
}

int32_t BackgroundTask::Wait() {
    if (thread_.joinable())
        thread_.join();
    pending_ = false;
    const int32_t result = result_;
    result_ = 0;
    return result;
}

}  // namespace ark
