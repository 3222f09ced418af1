// Random copies of one safe for the merge's tests: a common safe, then
// replicas that each make random edits of their own the way the program
// makes them (every editing closes a history version), with stamps from
// clocks that disagree. Everything follows from the seed.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "model/merge/SafeImage.h"

namespace mergetest {

// One copy and its clock: the edits below stamp with it.
class Replica {
public:
    Replica(merge::SafeImage image, uint32_t tag, std::mt19937& random);

    merge::SafeImage& Image() { return image_; }
    const merge::SafeImage& Image() const { return image_; }

    // One random edit: add a card, edit, add or remove a field, rename a
    // field, change the note or icon, move, delete, restore, purge a deleted
    // card for good, add a folder (from a few names, so that folders of one
    // name are made apart), delete a folder.
    void RandomEdit();
    // n random edits.
    void RandomEdits(int n);

    Identity NewIdentity();
    Stamp Next();
    // Every later stamp orders after `stamp` (the copy has seen it).
    void See(const Stamp& stamp) { clock_.See(stamp); }
    // Adds a card to folder with fields of the given values; its identity.
    Identity AddCard(const Identity& folder, std::u16string title);
    Identity AddFolder(std::u16string name);
    // Changes card's field (by index) to value, closing a history version.
    void EditField(const Identity& card, size_t field, std::u16string value);
    // Adds a field at the card's end under its next field id; that id.
    uint16_t AddField(const Identity& card, std::u16string name, std::u16string value);
    void DeleteCard(const Identity& card);
    void RestoreCard(const Identity& card);
    void DeleteFolder(const Identity& folder);
    void Move(const Identity& card, const Identity& folder);

private:
    // Applies change to a copy of the card and closes the version between.
    template <typename Change>
    void ChangeCard(merge::ImageCard& card, Change change);
    merge::ImageCard* PickCard(bool live);
    const Identity* PickFolder();

    merge::SafeImage image_;
    uint32_t tag_;
    std::mt19937& random_;
    StampClock clock_;
    uint64_t millis_ = 0;
};

// The common safe: a few folders and cards, some with history. With
// cards == 0 a safe with one folder and no card.
merge::SafeImage CommonSafe(std::mt19937& random, int cards = 4);

// Why a is not a merge that lost nothing of `input`: a field state, a
// history version or an object of input that the merged image holds
// neither as current nor in the history; empty when nothing is missing.
std::string WhatWasLost(const merge::SafeImage& input, const merge::SafeImage& merged);

// Runs scenario(seed) for seeds 1..count, stopping at the first that fails
// (it prints its seed), or only the seed the environment variable `env`
// names, to run one failure again.
inline void RunSeeds(const char* env, uint32_t count, bool (*scenario)(uint32_t)) {
    if (const char* only = std::getenv(env)) {
        scenario(static_cast<uint32_t>(std::strtoul(only, nullptr, 10)));
        return;
    }
    for (uint32_t seed = 1; seed <= count; ++seed)
        if (!scenario(seed))
            return;
}

}  // namespace mergetest
