/*
 * Gathers the attention findings. For each card, AddExpiry, AddWeak, AddPins and AddBothFactors
 * append findings in field order, and CardFindings runs them in that order for a card that counts.
 * ReuseGroups walks the whole safe once and sorts pointers to password values to find cards that
 * share one. FindAttention merges both, numbering cards across all folders with one running place,
 * so each reuse group goes in at its first card.
 */
#include "model/attention/Attention.h"

#include <algorithm>
#include <map>
#include <string>

#include "generator/SecretStrength.h"
#include "model/Card.h"
#include "model/Field.h"
#include "model/Folder.h"
#include "model/FolderList.h"

namespace attention {

namespace {

Finding Found(Reason reason, const Folder& folder, const Card& card, size_t field) {
    Finding finding;
    finding.reason = reason;
    finding.folder = &folder;
    finding.card = &card;
    finding.field = field;
    return finding;
}

bool IsPassword(const Field& field) {
    return field.Attributes().what == ValueKind::kPassword && !field.Value().empty();
}

void AddExpiry(const Folder& folder, const Card& card, const Options& options,
               std::vector<Finding>& out) {
    for (size_t i = 0; i < card.FieldCount(); ++i) {
        const Field& field = *card.FieldAt(i);
        datetext::CalendarDate date;
        // A field is looked at only when it is a date field marked as an expiry date, its value
        // reads as a canonical date and today is a real date.
        if (field.Type() != kFieldDate || field.Attributes().what != ValueKind::kExpiryDate ||
            !datetext::ReadCanonical(field.Value(), &date) || !datetext::IsRealDate(options.today))
            continue;
        const int days = DaysBetween(options.today, date);
        if (days > options.windowDays)
            continue;
        // Negative days mean the date passed. With a window of 30, days -3 gives kExpired, days 0
        // to 30 give kExpiresSoon, and 31 was skipped above.
        Finding finding =
            Found(days < 0 ? Reason::kExpired : Reason::kExpiresSoon, folder, card, i);
        finding.date = date;
        finding.days = days;
        out.push_back(finding);
    }
}

void AddWeak(const Folder& folder, const Card& card, std::vector<Finding>& out) {
    for (size_t i = 0; i < card.FieldCount(); ++i) {
        const Field& field = *card.FieldAt(i);
        if (!IsPassword(field))
            continue;
        // Judged as the card view judges it: against the card's other values
        // and its folder's name (a copy of the password itself is no word
        // anyone knows).
        std::vector<std::u16string_view> known;
        // Values equal to the password are left out, so a second copy of it in the card does not
        // lower its estimate.
        for (size_t k = 0; k < card.FieldCount(); ++k)
            if (k != i && card.FieldAt(k)->Value() != field.Value())
                known.push_back(card.FieldAt(k)->Value());
        known.push_back(folder.Name());
        const double bits = generator::EstimateStrength(field.Value(), known).bits;
        // The finding keeps the estimate so the list can show it.
        if (bits < kPoorBits) {
            Finding finding = Found(Reason::kWeakPassword, folder, card, i);
            finding.bits = bits;
            out.push_back(finding);
        }
    }
}

void AddPins(const Folder& folder, const Card& card, std::vector<Finding>& out) {
    for (size_t i = 0; i < card.FieldCount(); ++i) {
        const Field& field = *card.FieldAt(i);
        if (field.Attributes().what == ValueKind::kPin && IsTrivialPin(field.Value()))
            out.push_back(Found(Reason::kTrivialPin, folder, card, i));
    }
}

void AddBothFactors(const Folder& folder, const Card& card, const Options& options,
                    std::vector<Finding>& out) {
    size_t password = 0;
    // The password position is written only when both factors hold, and the finding is dropped
    // when the meta record marks the card silenced.
    if (HoldsBothFactors(card, &password) && !IsSilenced(options.meta, card, Reason::kBothFactors))
        out.push_back(Found(Reason::kBothFactors, folder, card, password));
}

bool Counts(const Folder& folder, const Card& card) {
    return !folder.Deleted() && !card.Deleted();
}

// The reuse groups, each under the place (in the folders' order) of its
// first card. The passwords are compared where they are: nothing is copied.
std::map<size_t, std::vector<Finding>> ReuseGroups(const FolderList& folders) {
    // Each use points at the stored value and remembers its card's place, so sorting moves only
    // pointers and findings.
    struct Use {
        const std::u16string* value;
        size_t place;
        Finding finding;
    };
    std::vector<Use> uses;
    size_t place = 0;
    for (size_t f = 0; f < folders.Count(); ++f) {
        const Folder& folder = *folders.At(f);
        // place advances for every card, deleted or not, just as in FindAttention, so a group's
        // key names the same card there.
        for (size_t c = 0; c < folder.CardCount(); ++c, ++place) {
            const Card& card = *folder.CardAt(c);
            if (!Counts(folder, card))
                continue;
            for (size_t i = 0; i < card.FieldCount(); ++i)
                if (IsPassword(*card.FieldAt(i)))
                    uses.push_back({&card.FieldAt(i)->Value(), place,
                                    Found(Reason::kReusedPassword, folder, card, i)});
        }
    }
    // Equal values end up adjacent, and each run is ordered by place, so uses[start] is the run's
    // earliest card.
    std::sort(uses.begin(), uses.end(), [](const Use& a, const Use& b) {
        return *a.value != *b.value ? *a.value < *b.value : a.place < b.place;
    });
    std::map<size_t, std::vector<Finding>> groups;
    for (size_t start = 0; start < uses.size();) {
        size_t end = start + 1;
        while (end < uses.size() && *uses[end].value == *uses[start].value)
            ++end;
        // One entry per card: a card may hold the password twice.
        std::vector<Finding> group;
        // A card's uses share a place, so they sit together in the run; comparing with the last
        // entry keeps one per card.
        for (size_t i = start; i < end; ++i)
            if (group.empty() || group.back().card != uses[i].finding.card)
                group.push_back(uses[i].finding);
        // A password held by only one card, even twice, makes no group.
        if (group.size() > 1)
            groups[uses[start].place] = std::move(group);
        start = end;
    }
    // Groups are numbered from 1 in the map's key order, which is the place of their first card.
    size_t number = 0;
    for (auto& [first, group] : groups) {
        ++number;
        for (Finding& finding : group)
            finding.group = number;
    }
    return groups;
}

}  // namespace

std::vector<Finding> CardFindings(const Folder& folder, const Card& card, const Options& options) {
    std::vector<Finding> out;
    if (!Counts(folder, card))
        return out;
    AddExpiry(folder, card, options, out);
    AddWeak(folder, card, out);
    AddPins(folder, card, out);
    AddBothFactors(folder, card, options, out);
    return out;
}

std::vector<Finding> FindAttention(const FolderList& folders, const Options& options) {
    const std::map<size_t, std::vector<Finding>> groups = ReuseGroups(folders);
    std::vector<Finding> out;
    size_t place = 0;
    for (size_t f = 0; f < folders.Count(); ++f) {
        const Folder& folder = *folders.At(f);
        for (size_t c = 0; c < folder.CardCount(); ++c, ++place) {
            std::vector<Finding> own = CardFindings(folder, *folder.CardAt(c), options);
            // The card's reuse group sits after its weak passwords.
            auto reuse = std::find_if(own.begin(), own.end(), [](const Finding& finding) {
                return finding.reason > Reason::kReusedPassword;
            });
            // Findings before split have reasons up to kReusedPassword (expiry and weak password)
            // and stay ahead of the group; PINs and both factors follow it.
            const size_t split = static_cast<size_t>(reuse - own.begin());
            out.insert(out.end(), own.begin(), own.begin() + split);
            if (auto group = groups.find(place); group != groups.end())
                out.insert(out.end(), group->second.begin(), group->second.end());
            out.insert(out.end(), own.begin() + split, own.end());
        }
    }
    return out;
}

}  // namespace attention
