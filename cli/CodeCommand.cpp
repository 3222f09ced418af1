// code: the current one-time code of a card's seed field.
#include "cli/CardLookup.h"
#include "cli/CardValues.h"
#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/DeviceClock.h"
#include "cli/TerminalText.h"
#include "cli/Unlock.h"
#include "model/Card.h"
#include "model/Field.h"
#include "otp/TotpCode.h"
#include "otp/TotpSeed.h"

namespace cli {

namespace {

// The field --field names (it must hold a seed), else the card's first seed.
const Field& SeedField(const Card& card, const CommandLine& line) {
    // NAME#K picks the K-th field of that name, and the named field must be a seed field or the
    // command stops with a usage error.
    if (!line.fieldName.empty()) {
        const auto [name, occurrence] = SplitOccurrence(line.fieldName);
        const Field& field = *card.FieldAt(FieldIndex(card, name, occurrence));
        if (field.Type() != kFieldOtpSeed)
            throw CliError(kExitUsage,
                           "the field \"" + line.fieldName + "\" holds no one-time code seed");
        return field;
    }
    // Without --field, the first seed field in the card's field order is used.
    for (size_t i = 0; i < card.FieldCount(); ++i)
        if (card.FieldAt(i)->Type() == kFieldOtpSeed)
            return *card.FieldAt(i);
    throw CliError(kExitUsage,
                   "the card \"" + TerminalText(card.Title()) + "\" has no one-time code field");
}

}  // namespace

int CodeCommand(const CommandLine& line, const CliEnvironment& env) {
    // The safe is opened read-only, before the operands are resolved against its folders and
    // cards.
    auto session = OpenUnlocked(SafeSession::Mode::kRead, env, line);
    // A third operand is the N that picks among cards of the same title, and 0 means none was
    // given, so RequireCard then needs a unique title.
    const size_t wanted = line.operands.size() == 3 ? CardNumber(line.operands[2]) : 0;
    Folder& folder = RequireFolder(session->Folders(), line.operands[0]);
    const Card& card = RequireCard(folder, line.operands[1], wanted);
    const Field& field = SeedField(card, line);
    otp::TotpSeed seed;
    // A stored seed always parses; an empty field holds none yet.
    if (otp::TotpSeed::Parse(field.Value(), seed) != otp::SeedProblem::kNone)
        throw CliError(kExitUsage, "the field \"" + TerminalText(field.Name()) +
                                       "\" holds no one-time code seed yet");
    // The code comes from the seed together with the device clock's current UTC seconds.
    const otp::TotpCode code = otp::ComputeTotp(seed, DeviceUtcSeconds());
    // The JSON form also gives the seconds left in the period, the period and the digit count, so
    // a script can tell when to ask again.
    if (line.json)
        *env.out << "{\"code\":\"" << code.Text() << "\",\"seconds_left\":" << code.secondsLeft
                 << ",\"period\":" << seed.Period() << ",\"digits\":" << code.digits << "}\n";
    else
        *env.out << code.Text() << "\n";
    env.out->flush();
    // A failed write becomes exit 74. Otherwise the exit code is whatever EndCode returns for the
    // session.
    if (!env.out->good())
        throw CliError(kExitOutput, "the code could not be written to standard output");
    return EndCode(*session, env);
}

}  // namespace cli
