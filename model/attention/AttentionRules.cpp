// The rules of one field or card: dates, PINs, both factors, the silenced
// warnings.
#include <algorithm>

#include "model/Card.h"
#include "model/Field.h"
#include "model/MetaRecord.h"
#include "model/NoCaseCompare.h"
#include "model/SafeDatabase.h"
#include "model/attention/Attention.h"
#include "otp/TotpSeed.h"
#include "platform/system/Clock.h"
#include "platform/system/SystemApi.h"

namespace attention {

namespace {

// Builds a SYSTEMTIME at midnight of the date and divides the seconds by 86400, so the difference
// of two such numbers counts whole days.
int64_t DayNumber(const datetext::CalendarDate& date) {
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(date.year);
    t.wMonth = static_cast<WORD>(date.month);
    t.wDay = static_cast<WORD>(date.day);
    return platform::SystemTimeToSeconds(t) / 86400;
}

bool SameText(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

std::u16string_view BeforeAt(std::u16string_view text) {
    // Without an '@', find gives npos and the whole text is kept.
    return text.substr(0, text.find(u'@'));
}

// "anna", "Anna" and "anna@example.org" name one user.
bool SameLogin(std::u16string_view account, std::u16string_view userName) {
    // SameText checks lengths first and then compares ignoring case, so the account matches the
    // user name in full or by either's part before '@'.
    return SameText(account, userName) || SameText(BeforeAt(account), userName) ||
           SameText(account, BeforeAt(userName)) || SameText(BeforeAt(account), BeforeAt(userName));
}

}  // namespace

datetext::CalendarDate DeviceToday() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay};
}

int DaysBetween(const datetext::CalendarDate& from, const datetext::CalendarDate& to) {
    return static_cast<int>(DayNumber(to) - DayNumber(from));
}

bool IsTrivialPin(std::u16string_view pin) {
    if (pin.size() < 2)
        return false;
    for (const char16_t c : pin)
        if (c < u'0' || c > u'9')
            return false;
    // Each flag survives only while every step keeps its rule: the same digit, one up with 9
    // wrapping to 0, or one down with 0 wrapping to 9. 7890 stays up because (9+1)%10 is 0; 4321
    // stays down because (4+9)%10 is 3.
    bool same = true, up = true, down = true;
    for (size_t i = 1; i < pin.size(); ++i) {
        const int before = pin[i - 1] - u'0', digit = pin[i] - u'0';
        same = same && digit == before;
        up = up && digit == (before + 1) % 10;
        down = down && digit == (before + 9) % 10;
    }
    return same || up || down;
}

bool HoldsBothFactors(const Card& card, size_t* passwordField) {
    const Field* userName = nullptr;
    // FieldCount() stands for "no password yet"; the first loop takes the first non-empty user
    // name field and the first non-empty password field.
    size_t password = card.FieldCount();
    for (size_t i = 0; i < card.FieldCount(); ++i) {
        const Field& field = *card.FieldAt(i);
        if (field.Value().empty())
            continue;
        if (field.Attributes().what == ValueKind::kUserName && !userName)
            userName = &field;
        if (field.Attributes().what == ValueKind::kPassword && password == card.FieldCount())
            password = i;
    }
    if (password == card.FieldCount())
        return false;
    for (size_t i = 0; i < card.FieldCount(); ++i) {
        const Field& field = *card.FieldAt(i);
        // Every OTP seed field that parses without a problem is tried. A seed with no account, a
        // card with no user name, or an account that SameLogin ties to the user name makes the
        // card hold both factors.
        otp::TotpSeed seed;
        if (field.Type() != kFieldOtpSeed ||
            otp::TotpSeed::Parse(field.Value(), seed) != otp::SeedProblem::kNone)
            continue;
        // A seed that names another user belongs to another login.
        if (seed.Account().empty() || !userName || SameLogin(seed.Account(), userName->Value())) {
            if (passwordField)
                *passwordField = password;
            return true;
        }
    }
    return false;
}

bool IsSilenced(const MetaRecord* meta, const Card& card, Reason reason) {
    // Only kBothFactors can be silenced, and only on a card with an identity, because the marks
    // are found by that identity.
    if (!meta || reason != Reason::kBothFactors || card.GetIdentity().IsZero())
        return false;
    return std::any_of(meta->doNotWarn.begin(), meta->doNotWarn.end(), [&](const NoWarning& w) {
        return w.card == card.GetIdentity() && (w.flags & NoWarning::kBothFactors) != 0;
    });
}

}  // namespace attention

namespace attention {

bool SilenceBothFactors(SafeDatabase& safe, const Card& card) {
    if (card.GetIdentity().IsZero())
        return false;
    return safe.ChangeMeta([&](MetaRecord& meta) {
        // A card keeps one mark: an existing mark gains the flag, otherwise a new mark is
        // appended. The result is whatever ChangeMeta returns.
        for (NoWarning& mark : meta.doNotWarn)
            if (mark.card == card.GetIdentity()) {
                mark.flags |= NoWarning::kBothFactors;
                return;
            }
        meta.doNotWarn.push_back({card.GetIdentity(), NoWarning::kBothFactors});
    });
}

}  // namespace attention
