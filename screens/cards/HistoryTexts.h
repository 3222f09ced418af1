// The words the history and Recently deleted screens show: a version as
// its changes, field by field ("PIN changed · Note changed"), a stamp as
// the device's local date and time.
#pragma once

#include <string>

#include "model/CardHistory.h"
#include "model/Stamp.h"

// The local date in the locale's short pattern ("12/3/2026"); "" for a
// stamp that never was.
std::u16string StampDate(const Stamp& stamp);
// The date and the local time ("12/3/2026 14:05").
std::u16string StampDateTime(const Stamp& stamp);

// One change: "PIN changed", "Note changed", "Icon changed", ...
std::u16string ChangeText(const HistoryChange& change);
// Every change of the version, joined by " · ".
std::u16string VersionText(const HistoryVersion& version);
