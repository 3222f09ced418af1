// What in the safe needs the user's attention: expiry dates that passed or
// come soon, poor and reused passwords, trivial PINs, and cards that hold a
// login's password beside its one-time code seed. The program's Attention
// list and `zafora-cli health` both show what FindAttention gives.
//
// Fields are judged by what their attributes say they hold (model/FORMAT.md,
// attribute tag 1), never by their names, so the rules work in every
// language. Secret values are compared in place and never copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/DateText.h"

class Card;
class Folder;
class FolderList;
struct MetaRecord;

namespace attention {

enum class Reason : uint8_t {
    kExpired,         // an expiry date before today
    kExpiresSoon,     // an expiry date from today to today + the window
    kWeakPassword,    // a password of fewer than kPoorBits
    kReusedPassword,  // one password on several cards
    kTrivialPin,      // 0000, 1234, 9876 and the like
    kBothFactors,     // a login's password and its one-time code seed in one card
};

// Below this many bits a password is poor (the generator's strength words).
constexpr double kPoorBits = 40;
// How far ahead an expiry date is announced, by default.
constexpr int kDefaultWindowDays = 30;
constexpr int kMaxWindowDays = 3660;

struct Finding {
    Reason reason = Reason::kExpired;
    // Borrowed from the FolderList given to FindAttention; valid while it
    // keeps them.
    const Folder* folder = nullptr;
    const Card* card = nullptr;
    // The field concerned: the date, password or PIN (the password for
    // kBothFactors).
    size_t field = 0;
    // kExpired, kExpiresSoon: the date and the days from today to it
    // (negative: it passed).
    datetext::CalendarDate date;
    int days = 0;
    // kWeakPassword: the estimate in bits.
    double bits = 0;
    // kReusedPassword: findings of one group share a number (from 1) and
    // follow each other; the group never names the password.
    size_t group = 0;
};

struct Options {
    datetext::CalendarDate today;
    int windowDays = kDefaultWindowDays;
    // The safe's meta record: its "don't warn" marks (null: none).
    const MetaRecord* meta = nullptr;
};

// Every finding in the folders' order (cards of a reuse group together, at
// the place of the group's first card), reasons of one card in the order
// of Reason. Deleted folders and cards never count.
std::vector<Finding> FindAttention(const FolderList& folders, const Options& options);

// The same for one card: what the list shows for it, reuse aside (that
// needs the whole safe).
std::vector<Finding> CardFindings(const Folder& folder, const Card& card, const Options& options);

// Today by the device's clock in its time zone.
datetext::CalendarDate DeviceToday();

// Days from `from` to `to` (negative when `to` is earlier); both real dates.
int DaysBetween(const datetext::CalendarDate& from, const datetext::CalendarDate& to);

// A PIN anyone tries first: all one digit (0000) or digits that run up or
// down by one (1234, 7890, 4321), of two digits or more.
bool IsTrivialPin(std::u16string_view pin);

// Whether the card holds the password and the one-time code seed of one
// login: a password and a seed, unless the seed names an account that is
// plainly another user than the card's user name.
bool HoldsBothFactors(const Card& card, size_t* passwordField);

// Whether the user asked not to be warned of `reason` for the card (only
// kBothFactors can be silenced).
bool IsSilenced(const MetaRecord* meta, const Card& card, Reason reason);

}  // namespace attention

class SafeDatabase;

namespace attention {

// Marks the card "don't warn" for kBothFactors in the safe's meta record
// (kept with the other copies of the safe); false when the safe has no meta
// record (format 2), the card has no identity yet, or the write failed (the
// mark is then not set in memory either).
bool SilenceBothFactors(SafeDatabase& safe, const Card& card);

}  // namespace attention
