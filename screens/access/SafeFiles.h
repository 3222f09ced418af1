// Keeps the files of an earlier safe out of the way of a new one.
#pragma once

#include <string>

// When the safe's index file (path + ".ind") is missing but its journal or
// data file is there, renames every one of the three that exists to
// "<name>.<YYYYMMDD-HHMMSS>.bak" (a counter is added when that name is
// taken), so a new safe never overwrites data that could still be
// recovered by hand. False when a file could not be moved; the caller must
// then not create the safe.
bool MoveAsideOrphanSafeFiles(const std::u16string& path);
