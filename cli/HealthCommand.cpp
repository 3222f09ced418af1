// health: what needs attention, as the program's Attention list shows it,
// for scripts. Secret values are never printed.
#include <map>
#include <memory>
#include <sstream>

#include "cli/BreachList.h"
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
#include "model/FolderList.h"
#include "model/attention/Attention.h"
#include "secure/Wipe.h"

namespace cli {

namespace {

using attention::Finding;
using attention::Reason;

// kBothFactors, and any value not listed, fall through to "both_factors".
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
    // number is this card's 1-based place among the cards with the same title. For three cards
    // titled "Bank", the second gives 2. A lone "Bank" gives 0, so no number is shown or written.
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
    // The sign is dropped because the wording gives the direction ("ago" or "in"). 1 gives "1
    // day", and 0 or -3 give "0 days" or "3 days".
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
            // at() throws when the group is missing. Text fills groupSizes from the same findings
            // before calling, so each reused-password group has its count.
            return "password used on " + std::to_string(groupSizes.at(f.group)) + " cards (group " +
                   std::to_string(f.group) + ")";
        case Reason::kTrivialPin:
            return "trivial PIN";
        case Reason::kBothFactors:
            break;
    }
    return "password and one-time code seed of one login in one card";
}

// A secret value found in the list of breached passwords.
struct Breached {
    const Folder* folder;
    const Card* card;
    size_t field;
    uint64_t count;
};

bool IsSecret(const Field& field) {
    return field.Type() == kFieldSecret || field.Attributes().IsSecretKind();
}

// Every secret value of the cards looked up by its SHA-1; the UTF-8 copy is
// wiped at once.
std::vector<Breached> LookUp(const FolderList& folders, BreachList& list) {
    std::vector<Breached> found;
    for (size_t f = 0; f < folders.Count(); ++f) {
        const Folder& folder = *folders.At(f);
        for (size_t c = 0; c < folder.CardCount(); ++c) {
            const Card& card = *folder.CardAt(c);
            // Deleted folders and cards are skipped, so only live cards are looked up.
            if (folder.Deleted() || card.Deleted())
                continue;
            for (size_t i = 0; i < card.FieldCount(); ++i) {
                const Field& field = *card.FieldAt(i);
                // Only secret fields, by type or by attribute, with a value are hashed.
                if (!IsSecret(field) || field.Value().empty())
                    continue;
                // The value is hashed as UTF-8, and the copy is wiped before the lookup, so no
                // plain copy outlives the hash.
                std::string utf8 = EncodeUtf8(field.Value());
                const Sha1Digest digest = Sha1Of(utf8);
                secure::WipeString(utf8);
                // A count of 0 means the hash is not in the list, and the field is left out.
                if (const uint64_t count = list.Count(digest))
                    found.push_back({&folder, &card, i, count});
            }
        }
    }
    return found;
}

std::string CardColumns(const Folder& folder, const Card& card, size_t field) {
    // Tab-separated columns: folder, card title, field name. An empty title reads "(no title)",
    // and a title shared by several cards in the folder gets "  #N" after it.
    std::string out = TerminalText(folder.Name()) + "\t" +
                      (card.Title().empty() ? "(no title)" : TerminalText(card.Title()));
    if (const size_t n = NumberInFolder(folder, card))
        out += "  #" + std::to_string(n);
    return out + "\t" + TerminalText(card.FieldAt(field)->Name());
}

std::string Text(const std::vector<Finding>& findings, const std::vector<Breached>& breached) {
    // Group sizes are counted over all findings first, because each reused-password line names the
    // size of its whole group.
    std::map<size_t, size_t> groupSizes;
    for (const Finding& f : findings)
        if (f.reason == Reason::kReusedPassword)
            ++groupSizes[f.group];
    std::ostringstream out;
    for (const Finding& f : findings)
        out << CardColumns(*f.folder, *f.card, f.field) << "\t" << Explained(f, groupSizes) << "\n";
    // Breached fields follow the attention findings, one line each, with the number of times the
    // list has seen the value.
    for (const Breached& b : breached)
        out << CardColumns(*b.folder, *b.card, b.field)
            << "\tin the list of breached passwords (seen " << b.count << " times)\n";
    return out.str();
}

// {"reason":"...","folder":...,"card":...[,"n":N],"field":...
std::string JsonStart(const char* reason, const Folder& folder, const Card& card, size_t field) {
    std::string out = std::string("{\"reason\":\"") + reason +
                      "\",\"folder\":" + JsonString(folder.Name()) +
                      ",\"card\":" + JsonString(card.Title());
    // "n" is written only when the title alone does not pick out the card.
    if (const size_t n = NumberInFolder(folder, card))
        out += ",\"n\":" + std::to_string(n);
    return out + ",\"field\":" + JsonString(card.FieldAt(field)->Name());
}

std::string Json(const std::vector<Finding>& findings, const std::vector<Breached>& breached) {
    std::ostringstream out;
    out << "{\"findings\":[";
    for (size_t i = 0; i < findings.size(); ++i) {
        const Finding& f = findings[i];
        out << (i ? "," : "") << "\n"
            << JsonStart(ReasonName(f.reason), *f.folder, *f.card, f.field);
        if (f.reason == Reason::kExpired || f.reason == Reason::kExpiresSoon)
            out << ",\"date\":\"" << DateText(f.date) << "\",\"days\":" << f.days;
        if (f.reason == Reason::kWeakPassword)
            out << ",\"bits\":" << static_cast<int>(f.bits);
        if (f.reason == Reason::kReusedPassword)
            out << ",\"group\":" << f.group;
        out << "}";
    }
    for (size_t i = 0; i < breached.size(); ++i)
        out << (i || !findings.empty() ? "," : "") << "\n"
            << JsonStart("breached", *breached[i].folder, *breached[i].card, breached[i].field)
            << ",\"count\":" << breached[i].count << "}";
    // With nothing found the output is {"findings":[]} on one line.
    out << (findings.empty() && breached.empty() ? "" : "\n") << "]}\n";
    return out.str();
}

}  // namespace

int HealthCommand(const CommandLine& line, const CliEnvironment& env) {
    // The window is checked before anything is opened, so a bad --days fails fast as a usage
    // error.
    if (line.days < 0 || line.days > attention::kMaxWindowDays)
        throw CliError(kExitUsage, "--days is 0 to " + std::to_string(attention::kMaxWindowDays));
    // Opened before the password is asked: a wrong path costs no unlock.
    std::unique_ptr<BreachList> breachList;
    // The breach list is opened before OpenUnlocked asks for the password, so a bad --hibp path
    // fails without an unlock.
    if (!line.hibp.empty())
        breachList = std::make_unique<BreachList>(line.hibp);
    auto session = OpenUnlocked(SafeSession::Mode::kRead, env, line);
    const std::vector<Finding> findings = attention::FindAttention(
        session->Folders(), {DeviceToday(), line.days, session->Database().Meta()});
    const std::vector<Breached> breached =
        breachList ? LookUp(session->Folders(), *breachList) : std::vector<Breached>();
    *env.out << (line.json ? Json(findings, breached) : Text(findings, breached));
    // Flushing, then checking the stream, turns a failed write (for example a closed pipe) into
    // kExitOutput instead of a report that was never delivered.
    env.out->flush();
    if (!env.out->good())
        throw CliError(kExitOutput, "the report could not be written to standard output");
    // A non-done code from EndCode wins over the findings. Otherwise kExitFindings tells a script
    // that something needs attention, and kExitDone that nothing does.
    const int code = EndCode(*session, env);
    if (code != kExitDone)
        return code;
    return findings.empty() && breached.empty() ? kExitDone : kExitFindings;
}

}  // namespace cli
