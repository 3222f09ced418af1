// Wiping the decoded texts of the model in place when the program locks, and
// reading them back from the safe into the same objects after the unlock.
#include "model/Card.h"
#include "model/Field.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/RecordReader.h"
#include "model/SafeDatabase.h"
#include "secure/Wipe.h"

void Field::Scrub() {
    secure::WipeString(name_);
    secure::WipeString(value_);
}

void Card::Scrub() {
    // The lock closes the open version (it is stored already) and wipes
    // its starting point.
    EndSession();
    for (auto& field : fields_)
        field->Scrub();
    if (note_)
        secure::WipeString(*note_);
}

void Folder::Scrub() {
    secure::WipeString(name_);
    for (auto& card : cards_)
        card->Scrub();
}

void FolderList::Scrub() {
    for (auto& folder : folders_)
        folder->Scrub();
}

bool SafeDatabase::ReloadFolders(FolderList& list) {
    if (!engine_)
        return false;
    bool all = ReloadMeta();
    for (size_t f = 0; f < list.Count(); ++f) {
        Folder* folder = list.At(f);
        RecordReader reader;
        if (folder->Id() == 0 || !ReadRecord(folder->Id(), reader) ||
            !folder->Load(reader, Format()))
            all = false;
        for (size_t c = 0; c < folder->CardCount(); ++c) {
            Card* card = folder->CardAt(c);
            RecordReader cardReader;
            if (card->Id() == 0 || !ReadRecord(card->Id(), cardReader) ||
                !card->Load(cardReader, Format()))
                all = false;
        }
    }
    return all;
}
