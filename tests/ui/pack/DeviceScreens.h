// The screens the art must serve, and which data files the program asks
// for on each of them and which of those the first-start clean-up keeps.
// These rules restate the device profile's naming so the art can be checked
// without the shell; a mismatch shows as a missing or deleted file.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace art_test {

struct DeviceScreen {
    int width;  // as held at start
    int height;
    bool smartphone;
};

// Screens of every class, shape and edition the program meets.
const std::vector<DeviceScreen>& KnownScreens();

int ScreenClass(const DeviceScreen& s);

// Every data file the program may ask for on this device, in either
// orientation (the class stays, the orientation suffix follows rotation).
std::set<std::string> AskedFor(const DeviceScreen& s);

// The files of `installed` left after the first-start clean-up on `s`.
std::set<std::string> KeptByCleanup(const DeviceScreen& s, const std::set<std::string>& installed);

// The background suffix for a screen held at width x height of class `cls`.
std::string OrientationSuffix(int cls, int width, int height);

}  // namespace art_test
