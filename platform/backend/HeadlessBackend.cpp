/*
 * Runs a parsed script against the window manager without a display. The message loop calls OnIdle
 * whenever no message is waiting, and each call runs or continues the step at next_. A step that
 * returns true is finished: its texts are wiped and next_ moves on. A step that returns false (a
 * wait still running) is called again on the next idle call, and waiting_ and until_ keep its
 * deadline between those calls. Wait moves the virtual clock, while Sleep and Await pass real
 * time. A failing step prints its line and ends the process at once, and so does running out of
 * steps.
 */
#include "platform/backend/HeadlessBackend.h"

#include <poll.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>

#include "platform/backend/MemoryScan.h"
#include "platform/backend/PngWriter.h"
#include "platform/controls/Clipboard.h"
#include "platform/gfx/Bitmap.h"
#include "platform/system/Clock.h"
#include "platform/system/DeviceConfig.h"
#include "platform/system/DevicePaths.h"
#include "platform/window/FolderWatch.h"
#include "platform/window/InstanceLink.h"
#include "secure/Wipe.h"

namespace platform {

namespace {

// Real elapsed milliseconds from the steady clock, unaffected by the virtual Clock that Wait
// advances; Sleep and Await measure their deadlines against this.
int64_t RealMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Whole-text equality, the first choice when tap-text looks for its target.
bool Matches(const TextMark& mark, const std::u16string& text) {
    return mark.text == text;
}

// Substring match, used by await, expect and as tap-text's fallback when no mark is equal.
bool Contains(const TextMark& mark, const std::u16string& text) {
    return mark.text.find(text) != std::u16string::npos;
}

}  // namespace

HeadlessBackend::HeadlessBackend(std::vector<ScriptStep> steps) : steps_(std::move(steps)) {}

// Flushes both streams by hand because _exit skips the flushing and destructors that exit would
// run; the instance link is stopped before the process goes.
void HeadlessBackend::End(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    InstanceLink::Stop();
    _exit(code);
}

// Prints the step's line number and stored text; for steps whose text may be secret, the parser
// has already replaced lineText with a neutral label.
void HeadlessBackend::Fail(const ScriptStep& step, const std::string& why) {
    std::fprintf(stderr, "zafora: script line %d: %s: %s\n", step.line, step.lineText.c_str(),
                 why.c_str());
    End(kScriptFailed);
}

bool HeadlessBackend::Screenshot(const std::string& path, std::string* error) {
    Bitmap* screen = WindowManager::Instance().Compose();
    if (!screen) {
        if (error)
            *error = "no screen";
        return false;
    }
    return WritePng(*screen, path, error);
}

// nextTimerMs is not used: Wait asks the window manager for the next due timer itself. End never
// returns, so the index below is always in range.
void HeadlessBackend::OnIdle(int64_t nextTimerMs) {
    if (next_ >= steps_.size())
        End(0);
    if (RunStep(steps_[next_])) {
        // A step's texts may be values of the safe: none stays after it ran.
        secure::WipeString(steps_[next_].text);
        secure::WipeString(steps_[next_].lineText);
        // Clearing waiting_ lets the next Wait, Sleep or Await set its own deadline instead of
        // inheriting this one.
        waiting_ = false;
        ++next_;
    }
    (void)nextTimerMs;
}

bool HeadlessBackend::RunStep(ScriptStep& step) {
    auto& wm = WindowManager::Instance();
    switch (step.kind) {
        case ScriptStep::Kind::Stylus:
            // Both checks end the process through Fail, so the injection below only sees points
            // inside the screen.
            if (CurrentDevice().smartphone)
                Fail(step, "a Smartphone has no touch screen");
            if (step.x < 0 || step.y < 0 || step.x >= wm.ScreenWidth() ||
                step.y >= wm.ScreenHeight())
                Fail(step, "the point lies outside the screen");
            wm.InjectStylus(step.message, step.x, step.y);
            return true;
        case ScriptStep::Kind::Key:
            wm.InjectKey(step.virtualKey, step.down, step.character);
            return true;
        case ScriptStep::Kind::Wait: {
            const int64_t now = Clock::NowMs();
            // The deadline is set only on the step's first call; later calls for the same step
            // reuse until_.
            if (!waiting_) {
                waiting_ = true;
                until_ = now + step.ms;
            }
            if (now >= until_)
                return true;
            // Jump to the next timer inside the wait, or to its end.
            const int64_t due = wm.NextTimerDue();
            // Example: wait 600 s starting at 0 with a timer due at 100000 ms: the clock jumps to
            // 100000 and false is returned so the loop can fire that timer; the next idle call
            // jumps to the next timer or straight to 600000 and finishes. A timer due now or at or
            // after the deadline is not a stop.
            if (due > now && due < until_) {
                Clock::Advance(due - now);
                return false;
            }
            Clock::Advance(until_ - now);
            return true;
        }
        case ScriptStep::Kind::Sleep:
        case ScriptStep::Kind::Await: {
            const int64_t now = RealMs();
            if (!waiting_) {
                waiting_ = true;
                until_ = now + step.ms;
            }
            // Await checks the composed screen on every call, so the text may show up on any pass;
            // the step fails only once the real deadline has passed without it.
            if (step.kind == ScriptStep::Kind::Await) {
                for (const auto& m : wm.Compose()->TextMarks())
                    if (Contains(m, step.text))
                        return true;
                if (now >= until_)
                    Fail(step, "the text did not appear in time");
            } else if (now >= until_) {
                return true;
            }
            // Other copies and watched folders wake the wait early.
            pollfd p[2];
            nfds_t count = 0;
            for (int fd : {InstanceLink::ListenFd(), FolderWatch::Fd()})
                if (fd >= 0)
                    p[count++] = pollfd{fd, POLLIN, 0};
            // Waits at most 50 ms per call so control returns to the message loop often: with 120
            // ms left it waits 50, with 20 left it waits 20. With neither descriptor open it
            // sleeps instead of polling.
            const int ms = static_cast<int>(std::min<int64_t>(until_ - now, 50));
            if (count > 0)
                poll(p, count, ms);
            else
                usleep(static_cast<useconds_t>(ms) * 1000);
            return false;
        }
        case ScriptStep::Kind::Away:
            wm.ForeignWindowTakesForeground();
            return true;
        case ScriptStep::Kind::Return:
            wm.ForeignWindowLeaves();
            return true;
        case ScriptStep::Kind::Rotate:
            wm.Rotate();
            return true;
        case ScriptStep::Kind::TapText: {
            const Bitmap* screen = wm.Compose();
            const TextMark* found = nullptr;
            // The last mark equal to the text wins; only when none is equal does the last mark
            // containing it count.
            for (const auto& m : screen->TextMarks())
                if (Matches(m, step.text))
                    found = &m;
            if (!found)
                for (const auto& m : screen->TextMarks())
                    if (Contains(m, step.text))
                        found = &m;
            if (!found)
                Fail(step, "the text is not on the screen");
            // Replace this step by a tap at the text's centre.
            const int x = (found->rect.left + found->rect.right) / 2;
            const int y = (found->rect.top + found->rect.bottom) / 2;
            std::vector<ScriptStep> tap;
            AppendTap(&tap, x, y, step.line, step.lineText);
            // The tap (down, a 50 ms wait, up) is inserted right after this step, so it runs next
            // once next_ advances, with this step's line for any failure. Example: a mark from 10
            // to 50 across and 20 to 40 down is tapped at (30, 30).
            steps_.insert(steps_.begin() + static_cast<long>(next_) + 1, tap.begin(), tap.end());
            return true;
        }
        case ScriptStep::Kind::Expect: {
            const Bitmap* screen = wm.Compose();
            for (const auto& m : screen->TextMarks())
                if (Contains(m, step.text))
                    return true;
            Fail(step, "the text is not on the screen");
        }
        case ScriptStep::Kind::Texts: {
            const Bitmap* screen = wm.Compose();
            // Each output line holds the rect, extent and box as left top right bottom, then a tab
            // and the text in UTF-8.
            FILE* f = std::fopen(step.file.c_str(), "w");
            if (!f)
                Fail(step, "cannot write the file");
            for (const auto& m : screen->TextMarks())
                std::fprintf(f, "%d %d %d %d %d %d %d %d %d %d %d %d\t%s\n", m.rect.left,
                             m.rect.top, m.rect.right, m.rect.bottom, m.extent.left, m.extent.top,
                             m.extent.right, m.extent.bottom, m.box.left, m.box.top, m.box.right,
                             m.box.bottom, ToUtf8(m.text).c_str());
            if (std::fclose(f) != 0)
                Fail(step, "cannot write the file");
            return true;
        }
        case ScriptStep::Kind::Clipboard: {
            std::u16string text;
            // An empty expected text means the clipboard must hold no text, and an empty clipboard
            // text counts as none.
            const bool has = ClipboardText(&text) && !text.empty();
            // Neither the clipboard's text nor the expected one is printed:
            // either may be a value from the safe.
            const bool wrong = step.text.empty() ? has : (!has || text != step.text);
            // The copy is wiped before any failure, so the process does not end holding it.
            secure::WipeString(text);
            if (wrong)
                Fail(step, !has                ? "the clipboard holds no text"
                           : step.text.empty() ? "the clipboard holds text"
                                               : "the clipboard holds another text");
            return true;
        }
        case ScriptStep::Kind::Memory: {
            bool scanned = false;
            bool holds = false;
            // The UTF-8 form is tried first and the UTF-16 form only if that was not found; either
            // one present counts as held. scanned becomes true if any region could be read in
            // either scan.
            if (!step.bytes.empty())
                holds = MemoryHolds(step.bytes, kMemoryMask, &scanned, step.writableOnly);
            if (!holds && !step.wideBytes.empty())
                holds = MemoryHolds(step.wideBytes, kMemoryMask, &scanned, step.writableOnly);
            if (!scanned)
                Fail(step, "the process's memory could not be read");
            // down carries the expectation here: true for memory-holds lines, false for
            // memory-lacks lines.
            if (holds != step.down)
                Fail(step, holds ? "the bytes are in memory" : "the bytes are not in memory");
            return true;
        }
        case ScriptStep::Kind::Shot: {
            std::string error;
            if (!Screenshot(step.file, &error))
                Fail(step, error);
            return true;
        }
    }
    // Reached only if kind holds a value outside the listed cases.
    return true;
}

}  // namespace platform
