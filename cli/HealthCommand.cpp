// health: what needs attention, as the program's Attention list shows it,
// for scripts. Secret values are never printed.
#include <map>
#include <sstream>

#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/DeviceClock.h"
#include "cli/Json.h"
#include "cli/TerminalText.h"
#include "cli/Text.h"
#include "cli/Unlock.h"
#include "model/Card.h"
#include "model/Field.h"
#include "model/Folder.h"
#include "model/attention/Attention.h"

namespace cli {

namespace {

using attention::Finding;
using attention::Reason;

const char* ReasonName(Reason reason) {
    switch (reason) {
        case Reason::kExpired:
            return "expired";
        case Reason::kExpiresSoon:
            return "expires_soon";
        case Reason::kWeakPassword:
            return "weak_password";
        case Reason::kReusedPassword:
            return "reused_password";
        case Reason::kTrivialPin:
            return "trivial_pin";
        case Reason::kBothFactors:
            break;
    }
    return "both_factors";
}

// N of `show FOLDER CARD N` when the folder holds several cards of the
// card's title; 0 when the title alone names it.
size_t NumberInFolder(const Folder& folder, const Card& card) {
    size_t seen = 0, number = 0;
    for (size_t c = 0; c < folder.CardCount(); ++c)
        if (folder.CardAt(c)->Title() == card.Title()) {
            ++seen;
            if (folder.CardAt(c) == &card)
                number = seen;
        }
    return seen > 1 ? number : 0;
}

std::string DateText(const datetext::CalendarDate& date) {
    return EncodeUtf8(datetext::WriteCanonical(date));
}

std::string Days(int days) {
    const int count = days < 0 ? -days : days;
    return std::to_string(count) + (count == 1 ? " day" : " days");
}

// "expired on 2026-12-01, 12 days ago" and the like: what the line says.
std::string Explained(const Finding& f, const std::map<size_t, size_t>& groupSizes) {
    switch (f.reason) {
        case Reason::kExpired:
            return "expired on " + DateText(f.date) + ", " + Days(f.days) + " ago";
        case Reason::kExpiresSoon:
            return "expires on " + DateText(f.date) +
                   (f.days == 0 ? ", today" : ", in " + Days(f.days));
        case Reason::kWeakPassword:
            return "poor password (" + std::to_string(static_cast<int>(f.bits)) + " bits)";
        case Reason::kReusedPassword:
            return "password used on " + std::to_string(groupSizes.at(f.group)) + " cards (group " +
                   std::to_string(f.group) + ")";
        case Reason::kTrivialPin:
            return "trivial PIN";
        case Reason::kBothFactors:
            break;
    }
    return "password and one-time code seed of one login in one card";
}

std::string Text(const std::vector<Finding>& findings) {
    std::map<size_t, size_t> groupSizes;
    for (const Finding& f : findings)
        if (f.reason == Reason::kReusedPassword)
            ++groupSizes[f.group];
    std::ostringstream out;
    for (const Finding& f : findings) {
        out << TerminalText(f.folder->Name()) << "\t"
            << (f.card->Title().empty() ? "(no title)" : TerminalText(f.card->Title()));
        if (const size_t n = NumberInFolder(*f.folder, *f.card))
            out << "  #" << n;
        out << "\t" << TerminalText(f.card->FieldAt(f.field)->Name()) << "\t"
            << Explained(f, groupSizes) << "\n";
    }
    return out.str();
}

std::string Json(const std::vector<Finding>& findings) {
    std::ostringstream out;
    out << "{\"findings\":[";
    for (size_t i = 0; i < findings.size(); ++i) {
        const Finding& f = findings[i];
        out << (i ? "," : "") << "\n{\"reason\":\"" << ReasonName(f.reason)
            << "\",\"folder\":" << JsonString(f.folder->Name())
            << ",\"card\":" << JsonString(f.card->Title());
        if (const size_t n = NumberInFolder(*f.folder, *f.card))
            out << ",\"n\":" << n;
        out << ",\"field\":" << JsonString(f.card->FieldAt(f.field)->Name());
        if (f.reason == Reason::kExpired || f.reason == Reason::kExpiresSoon)
            out << ",\"date\":\"" << DateText(f.date) << "\",\"days\":" << f.days;
        if (f.reason == Reason::kWeakPassword)
            out << ",\"bits\":" << static_cast<int>(f.bits);
        if (f.reason == Reason::kReusedPassword)
            out << ",\"group\":" << f.group;
        out << "}";
    }
    out << (findings.empty() ? "" : "\n") << "]}\n";
    return out.str();
}

}  // namespace

int HealthCommand(const CommandLine& line, const CliEnvironment& env) {
    if (line.days < 0 || line.days > attention::kMaxWindowDays)
        throw CliError(kExitUsage, "--days is 0 to " + std::to_string(attention::kMaxWindowDays));
    auto session = OpenUnlocked(SafeSession::Mode::kRead, env, line);
    const std::vector<Finding> findings = attention::FindAttention(
        session->Folders(), {DeviceToday(), line.days, session->Database().Meta()});
    *env.out << (line.json ? Json(findings) : Text(findings));
    env.out->flush();
    if (!env.out->good())
        throw CliError(kExitOutput, "the report could not be written to standard output");
    const int code = EndCode(*session, env);
    if (code != kExitDone)
        return code;
    return findings.empty() ? kExitDone : kExitFindings;
}

}  // namespace cli
