// The paint switch and the activity report that every screen and control
// uses. This is the small part of the activity watch that the toolkit needs;
// the idle timer and the lock sequence live with the program's start-up.
#pragma once

#include "platform/Types.h"

// Process-wide: while false, every self-drawn screen and control returns
// from its paint handler at once without drawing. Initially true.
extern bool contentVisible;

class ActivityWatch {
public:
    virtual ~ActivityWatch() = default;
    // User activity: restarts the idle count-down. False when no idle time
    // has been chosen.
    virtual bool Touch() { return false; }
    // The program became active or inactive; true when a lock sequence ran.
    virtual bool OnAppActivate(bool active) {
        (void)active;
        return false;
    }
};

// The program's one watch (borrowed; null until the program sets it).
ActivityWatch* AppActivityWatch();
void SetAppActivityWatch(ActivityWatch* watch);

// Reports user activity to the watch, when there is one.
inline void TouchActivity() {
    if (ActivityWatch* watch = AppActivityWatch())
        watch->Touch();
}
