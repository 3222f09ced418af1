// The safe's files as files: setting them aside with the ".bak" naming
// (never deleting what could still be recovered by hand) and putting a
// repaired safe in place of a damaged one. Paths are device paths without
// extension (the program folder followed by "\Safe").
#pragma once

#include <string>

// The folder's safe files, in the order they are set aside: the index first,
// so that a missing index marks a switch that has begun.
inline constexpr const char16_t* kSafeExtensions[] = {u".ind", u".tmp", u".dat", u".nid", u".ndt"};

bool SafeFileExists(const std::u16string& file);

// What the files a switch sets aside end with: ".bak" (a repair),
// kPreUpgradeSuffix (the old files of an upgrade of the format), or
// kPreMergeSuffix (the old files of a merge too large for one batch).
inline constexpr const char16_t* kBakSuffix = u".bak";
inline constexpr const char16_t* kPreUpgradeSuffix = u".pre-upgrade.bak";
inline constexpr const char16_t* kPreMergeSuffix = u".pre-merge.bak";

// Renames file to "<file>.<YYYYMMDD-HHMMSS><suffix>" (UTC; a counter is
// added when that name is taken). True when the file is gone from its name.
bool SetAsideFile(const std::u16string& file, const char16_t* suffix = kBakSuffix);

// The index file (path + ".ind") is missing but another safe file is there.
bool HasOrphanSafeFiles(const std::u16string& path);

// When HasOrphanSafeFiles, sets every safe file aside, so a new safe never
// overwrites data that could still be recovered by hand. False when a file
// could not be moved; the caller must then not create the safe.
bool MoveAsideOrphanSafeFiles(const std::u16string& path);

// Where a repaired copy of the safe at path is written: "<path>Repaired";
// a merge too large for one batch writes its new safe there too, so that
// the start that completes an interrupted repair completes its switch.
std::u16string RepairedSafePath(const std::u16string& path);
// Where the upgrade writes the safe at path in the current format:
// "<path>Upgraded".
std::u16string UpgradedSafePath(const std::u16string& path);

// Puts the repaired safe (all three files at repaired) in place of the one
// at path, whose files are set aside: the old index first and the new index
// last, so that an interruption leaves either the old safe or no index at
// all, which FinishRepairSwitch completes. The old safe's files must be
// closed; the repaired safe's may stay open (renaming an open file keeps it
// open under its new name, as the engine that wrote it goes on after
// SwitchToNewSafe).
bool SwitchToRepairedSafe(const std::u16string& path, const std::u16string& repaired,
                          const char16_t* suffix = kBakSuffix);

// Completes a switch that was interrupted: no index at path, the repaired
// safe's index at repaired (its data file and journal there or already
// moved in). True when there was nothing to complete or it was completed.
bool FinishRepairSwitch(const std::u16string& path, const std::u16string& repaired,
                        const char16_t* suffix = kBakSuffix);

// Completes whatever switch of the safe at path was interrupted after its
// old index was set aside (a repair, a merge written as a new safe, an
// upgrade of the format): for whoever opens the safe first.
void FinishInterruptedSwitches(const std::u16string& path);
