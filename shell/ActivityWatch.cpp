#include "shell/ActivityWatch.h"

bool contentVisible = true;

namespace {
ActivityWatch* appWatch = nullptr;
}

ActivityWatch* AppActivityWatch() {
    return appWatch;
}

void SetAppActivityWatch(ActivityWatch* watch) {
    appWatch = watch;
}
