/*
 * Creates a card from a template and adds it to a folder. It loads all card icons and lets the
 * user pick a type. The template is copied into a new card, a note is ensured, and every date
 * field is set to today. It then loops on the card view until the user gives the card a value or
 * confirms leaving it empty. A LockHolder seals the unsaved card while the program is locked and
 * reloads it afterwards.
 */
#include "screens/cards/NewCardFlow.h"

#include <memory>

#include "model/Card.h"
#include "model/CardTemplate.h"
#include "model/Folder.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"
#include "model/TemplateList.h"
#include "screens/access/MessageDialog.h"
#include "screens/cards/CardScreenKit.h"
#include "screens/cards/CardViewScreen.h"
#include "screens/cards/DateValue.h"
#include "screens/cards/SelectTypeScreen.h"
#include "screens/shared/LockHolders.h"
#include "shell/ActivityWatch.h"
#include "ui/CustomControl.h"
#include "ui/IconPack.h"

using namespace cards;

bool RunNewCardFlow(HWND owner, Folder* folder) {
    TemplateList* templates = Templates();
    if (!folder || !templates)
        return false;
    // Loading every icon can take a while, so the wait cursor frames it.
    CustomControl::SetWaitCursor(true);
    CardIcons().LoadAll();
    CustomControl::SetWaitCursor(false);
    int choice = -1;
    {
        // The type screen has its own scope, so it is destroyed before the card is made.
        SelectTypeScreen types(templates);
        types.DoModal(owner, kScreenTemplate);
        choice = types.choice;
    }
    TouchActivity();
    if (choice < 0 || static_cast<size_t>(choice) >= templates->Count())
        return false;

    auto card = std::make_unique<Card>();
    card->CopyFrom(*templates->At(static_cast<size_t>(choice)));
    card->EnsureNote();
    DateValue today;
    today.Today();
    // Dates are written in the canonical stored form, so every date field receives the same text.
    const std::u16string todayText = today.StoredText(CanonicalDates());
    for (size_t i = 0; i < card->FieldCount(); ++i)
        if (card->FieldAt(i)->Type() == kFieldDate)
            card->FieldAt(i)->SetValue(todayText.c_str());

    // The card is in no record until the user is done: while the program is
    // locked it is kept sealed, and its texts are wiped.
    SealedText sealed;
    LockHolder holder(
        [&] {
            // After AddCard the pointer is empty, so both handlers do nothing once the folder owns
            // the card.
            if (!card)
                return;
            RecordWriter writer;
            // The card is sealed before its texts are scrubbed; scrubbing first would seal emptied
            // values.
            if (card->Serialize(writer))
                sealed.Seal(writer.Data(), writer.Length());
            card->Scrub();
        },
        [&] {
            std::vector<uint8_t, secure::WipingAllocator<uint8_t>> bytes;
            if (!card || !sealed.Open(&bytes))
                return;
            RecordReader reader(bytes.data(), bytes.size());
            // The card is reloaded in its own stored format.
            card->Load(reader, card->StoredFormat());
        });

    for (;;) {
        INT_PTR end = 0;
        {
            CardViewScreen view(card.get(), true);
            end = view.DoModal(owner, kScreenTemplate);
        }
        TouchActivity();
        // Exit chosen at the lock screen ends the program: nothing is added.
        if (end == kEndAbandoned || end < 0 || LockHoldersScrubbed())
            return false;
        bool anyValue = false;
        for (size_t i = 0; i < card->FieldCount(); ++i)
            anyValue = anyValue || !card->FieldAt(i)->Value().empty();
        if (anyValue) {
            // Fields are removed from the last one down, so a removal never shifts an index still
            // to be visited; with fields 0 to 3 and 1 and 3 empty, 3 goes first, then 1.
            for (size_t i = card->FieldCount(); i-- > 0;)
                if (card->FieldAt(i)->Value().empty())
                    card->RemoveField(i);
            if (!folder->AddCard(std::move(card))) {
                // The folder keeps the card in memory only; take it out again
                // so the list does not show a card the safe does not hold.
                folder->RemoveCardAt(folder->CardCount() - 1);
                ShowMessage(owner, "IDS_MSG_ERROR", "IDS_MSG_ERROR", kMessageError);
                return false;
            }
            return true;
        }
        // Done on the warning abandons the card; Cancel returns to the card view for another try.
        if (ShowMessage(owner, "IDS_EMPTY_CARD_ERROR", "IDS_MSG_WARNING",
                        kMessageInfo | kMessageDoneCancel) == IDOK)
            return false;
    }
}
