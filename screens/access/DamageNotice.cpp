/*
 * Turns safe problems into messages built from the current language's texts. TellDamage gathers
 * one warning of several paragraphs from the safe's damage report. It shows it at most once,
 * because the safe records that the user was told. For a read-only safe it also offers a repair
 * that uses the given password. FormatText fills numbered placeholders, and FailureTextKey maps a
 * failure to its text key.
 */
#include "screens/access/DamageNotice.h"

#include <string>

#include "arkstore/Arkstore.h"
#include "localization/Localizer.h"
#include "model/SafeDatabase.h"
#include "screens/access/MessageDialog.h"

namespace {

std::u16string Number(int64_t value) {
    const std::string digits = std::to_string(value);
    // to_string gives ASCII digits, so widening each char gives the same digits in UTF-16.
    return std::u16string(digits.begin(), digits.end());
}

void AddParagraph(std::u16string& text, const std::u16string& paragraph) {
    // Empty paragraphs, such as a text key with no text, are skipped, so no stray blank lines
    // appear.
    if (paragraph.empty())
        return;
    if (!text.empty())
        text += u"\n\n";
    text += paragraph;
}

}  // namespace

std::u16string FormatText(std::u16string text, std::initializer_list<std::u16string> arguments) {
    // The mark starts as "%1" and its digit goes up by one for each argument; only the first
    // occurrence of each mark is replaced, and a missing mark just skips its argument. "%1 of %2"
    // with {"3","10"} gives "3 of 10".
    char16_t mark[3] = {u'%', u'1', 0};
    for (const std::u16string& argument : arguments) {
        const size_t at = text.find(mark);
        if (at != std::u16string::npos)
            text.replace(at, 2, argument);
        ++mark[1];
    }
    return text;
}

const char* FailureTextKey(SafeFailure failure) {
    switch (failure) {
        case SafeFailure::kWrongPassword:
            return "IDS_INCORRECT_PASSWORD";
        case SafeFailure::kDamaged:
            return "IDS_SAFE_DAMAGED";
        case SafeFailure::kMissingFiles:
            return "IDS_SAFE_FILES_MISSING";
        case SafeFailure::kInUse:
            return "IDS_SAFE_IN_USE";
        case SafeFailure::kNoMemory:
            return "IDS_SAFE_NO_MEMORY";
        default:
            return "IDS_SAFE_NOT_OPENED";
    }
}

void TellDamage(HWND owner, SafeDatabase* safe, const char16_t* password) {
    if (!safe || safe->DamageTold())
        return;
    const SafeDamage damage = safe->Damage();
    if (!damage.Any())
        return;
    // Recorded before anything is shown, so the notice comes once per run even if the user cancels
    // or the repair fails.
    safe->SetDamageTold();
    const Localizer& texts = AppLocalizer();
    std::u16string text;
    if (damage.LostRecords() > 0) {
        // The total shown is the larger of the live and lost counts, so the lost count never
        // exceeds it.
        const int32_t all =
            damage.liveRecords > damage.LostRecords() ? damage.liveRecords : damage.LostRecords();
        AddParagraph(text, FormatText(texts.Text("IDS_DAMAGE_RECORDS"),
                                      {Number(damage.LostRecords()), Number(all),
                                       Number(damage.LostBytes())}));
    }
    if (damage.problems & kArkProblemIntegrity)
        AddParagraph(text, texts.Text("IDS_DAMAGE_CHANGED"));
    if (damage.problems & kArkProblemUnverified)
        AddParagraph(text, texts.Text("IDS_DAMAGE_UNVERIFIED"));
    else if ((damage.problems &
              (kArkProblemStructure | kArkProblemKeyFields | kArkProblemKeyFieldsRepaired)) &&
             damage.LostRecords() == 0)
        AddParagraph(text, texts.Text("IDS_SAFE_DAMAGED_READABLE"));
    if (damage.problems & kArkProblemJournalSetAside)
        AddParagraph(text, texts.Text("IDS_JOURNAL_SET_ASIDE"));
    if (damage.problems & kArkProblemIndexRebuilt)
        AddParagraph(text, texts.Text("IDS_INDEX_REBUILT"));
    // A writable safe gets the warning alone, with no repair offered.
    if (!damage.readOnly) {
        if (damage.LostRecords() > 0)
            AddParagraph(text, texts.Text("IDS_DAMAGE_KEPT"));
        ShowMessageText(owner, text.c_str(), texts.Text("IDS_MSG_WARNING").c_str(),
                        kMessageWarning);
        return;
    }
    AddParagraph(text, texts.Text("IDS_DAMAGE_READ_ONLY"));
    // Any answer but IDOK leaves the safe as it is.
    if (ShowMessageText(owner, text.c_str(), texts.Text("IDS_MSG_WARNING").c_str(),
                        kMessageWarning | kMessageDoneCancel) != IDOK)
        return;
    if (safe->Repair(password, texts.Text("IDS_NOT_VERIFIED_FOLDER").c_str()))
        ShowMessage(owner, "IDS_REPAIR_DONE", "IDS_MESSAGE_INFO", kMessageInfo);
    else
        ShowMessage(owner, "IDS_REPAIR_FAILED", "IDS_MSG_ERROR", kMessageError);
}

bool RefuseWhileReadOnly(HWND owner, const SafeDatabase* safe) {
    if (!safe || !safe->IsReadOnly())
        return false;
    ShowMessage(owner, "IDS_SAFE_READ_ONLY", "IDS_MSG_WARNING", kMessageInfo);
    return true;
}
