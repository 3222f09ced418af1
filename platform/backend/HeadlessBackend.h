// The headless backend: no display, a virtual clock, input from a script.
//
// Features: scripted stylus taps, drags and holds (refused on a Smartphone,
// which has no touch screen), keys and typed text;
// virtual time (timers fire as time jumps from one to the next, so ten
// minutes pass at once); another program's full-screen window coming and
// going; screen rotation; screenshots to PNG; the texts drawn on screen.
// Each step runs when the program has no message left to process. When
// the script has run out the process ends at once with 0, like a device
// losing power; a failing step prints the line and why to standard error
// and ends the process with 3.
#pragma once

#include <string>
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/backend/Script.h"

namespace platform {

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(std::vector<ScriptStep> steps);
    void OnIdle(int64_t nextTimerMs) override;
    bool Screenshot(const std::string& path, std::string* error) override;

    static constexpr int kScriptFailed = 3;

private:
    bool RunStep(ScriptStep& step);  // false: the step is not finished yet
    [[noreturn]] void Fail(const ScriptStep& step, const std::string& why);
    [[noreturn]] static void End(int code);

    std::vector<ScriptStep> steps_;
    size_t next_ = 0;
    bool waiting_ = false;  // a Wait or Sleep step is running
    int64_t until_ = 0;
};

}  // namespace platform
