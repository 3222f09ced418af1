/*
 * Keeps a folder's cards and writes the folder's record through the borrowed SafeDatabase, in the
 * format that StoredFormatOf reports. In format 3, Save first gives the folder an identity, which
 * it copies into its cards, and a name stamp, then writes a FolderBody. Format 2 writes the icon
 * and name. A stored record is rewritten under its id; otherwise it is added and the new id kept.
 * Adding a card passes the folder's id, identity and database into it. Deleting one in format 3
 * marks it deleted rather than removing its record.
 */
#include "model/Folder.h"

#include <algorithm>

#include "model/Card.h"
#include "model/NameOrder.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"
#include "model/SafeDatabase.h"

namespace {
// Capacity grows 32 cards at a time.
constexpr size_t kCardGrowStep = 32;
constexpr uint16_t kFolderKind = 1;
}  // namespace

Folder::Folder() = default;
Folder::~Folder() = default;

int Folder::StoredFormat() const {
    return SafeDatabase::StoredFormatOf(database_);
}

FolderBody Folder::ToBody() const {
    FolderBody body;
    body.identity = identity_;
    body.icon = icon_;
    body.nameStamp = nameStamp_;
    body.name = name_;
    body.deleted = deleted_;
    return body;
}

void Folder::FromBody(const FolderBody& body) {
    identity_ = body.identity;
    icon_ = body.icon;
    nameStamp_ = body.nameStamp;
    name_ = body.name;
    deleted_ = body.deleted;
}

bool Folder::Load(RecordReader& reader, int format) {
    // Format 3 reads a whole FolderBody; every other value reads the format-2 layout of icon then
    // name.
    if (format == 3) {
        FolderBody body;
        if (!body.Read(reader))
            return false;
        FromBody(body);
        return true;
    }
    char16_t name[256];
    if (!reader.ReadU16(icon_) || !reader.ReadStringInto(name))
        return false;
    name_ = name;
    return true;
}

bool Folder::Save() {
    if (!database_)
        return false;
    RecordWriter writer;
    if (StoredFormat() == 3) {
        // The identity is made on the first format 3 save and copied into the cards already held,
        // so their folder identity matches.
        if (identity_.IsZero()) {
            identity_ = Identity::Random();
            for (auto& card : cards_)
                card->SetFolderIdentity(identity_);
        }
        if (nameStamp_.IsNever())
            nameStamp_ = database_->NewStamp();
        if (!ToBody().Write(writer))
            return false;
    } else if (!writer.WriteU16(icon_) || !writer.WriteString(name_)) {
        return false;
    }
    // The id is taken only after a successful add, so a failed add leaves id 0 and the next Save
    // adds again.
    if (id_ != 0)
        return database_->WriteRecord(writer.Data(), writer.Length(), id_);
    uint32_t id = 0;
    if (!database_->AddRecord(writer.Data(), writer.Length(), 0, kFolderKind, id))
        return false;
    id_ = id;
    return true;
}

bool Folder::SetName(const char16_t* text) {
    std::u16string name = text ? text : u"";
    if (name.size() > kMaxName) {
        size_t keep = kMaxName;
        // A high surrogate as the last kept unit is dropped too; e.g. with one at index 253, 253
        // units stay.
        if (name[keep - 1] >= 0xD800 && name[keep - 1] <= 0xDBFF)
            --keep;
        name.resize(keep);
    }
    // An unchanged name still saves a stored folder but keeps its stamp.
    if (name == name_)
        return id_ != 0 ? Save() : true;
    name_ = std::move(name);
    if (database_)
        nameStamp_ = database_->NewStamp();
    // An unstored folder keeps the new name in memory only and reports success.
    return id_ != 0 ? Save() : true;
}

bool Folder::AddCard(std::unique_ptr<Card> card) {
    if (!card)
        return false;
    Card* added = card.get();
    if (cards_.size() == cards_.capacity())
        cards_.reserve(cards_.size() + kCardGrowStep);
    cards_.push_back(std::move(card));
    // Id and identity are set before the save, so the new record names this folder.
    added->SetFolderId(id_);
    added->SetFolderIdentity(identity_);
    added->EnsureNote();
    added->SetDatabase(database_);
    return added->Id() == 0 ? added->Save() : true;
}

bool Folder::DeleteCardAt(size_t index) {
    if (index >= cards_.size())
        return false;
    Card& card = *cards_[index];
    bool deleted = true;
    // An unstored card, or one without a database, is only dropped from memory and reports
    // success.
    if (database_ && card.Id() != 0) {
        if (StoredFormat() == 3) {
            // Kept so a failed save can restore the previous deletion state; the card is still
            // erased below.
            const std::optional<Deletion> before = card.Deleted();
            card.SetDeleted(Deletion{database_->NewStamp(), identity_});
            deleted = card.Save();
            if (!deleted)
                card.SetDeleted(before);
        } else {
            deleted = database_->DeleteRecord(card.Id(), false);
        }
    }
    // The card is destroyed whether or not the safe took the deletion.
    cards_.erase(cards_.begin() + static_cast<ptrdiff_t>(index));
    return deleted;
}

void Folder::RemoveCard(const Card* card) {
    for (size_t i = 0; i < cards_.size(); ++i) {
        if (cards_[i].get() == card) {
            // Only the first match is removed, and the deletion result is discarded.
            RemoveCardAt(i);
            return;
        }
    }
}

std::unique_ptr<Card> Folder::DetachCardAt(size_t index) {
    if (index >= cards_.size())
        return nullptr;
    // The caller owns the card; its folder id, identity and database are left as they were.
    std::unique_ptr<Card> card = std::move(cards_[index]);
    cards_.erase(cards_.begin() + static_cast<ptrdiff_t>(index));
    return card;
}

void Folder::SortCards() {
    const NameOrder none;
    const NameOrder& order = database_ ? database_->Order() : none;
    // Stable: cards with equal titles keep their order; without a database a default NameOrder is
    // used.
    std::stable_sort(cards_.begin(), cards_.end(), [&](const auto& a, const auto& b) {
        return CompareNames(order, a->Title(), b->Title()) < 0;
    });
}

Card* Folder::CardAt(size_t index) const {
    return index < cards_.size() ? cards_[index].get() : nullptr;
}
