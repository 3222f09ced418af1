// Card: the editing session that keeps a card's history (model/Card.h).
#include <utility>

#include "model/Card.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"
#include "model/SafeDatabase.h"
#include "secure/Wipe.h"

struct Card::Session {
    FiledCard start;  // the card as stored when the session began (clear values)
    Stamp last;       // the session's last save
    Stamp written;    // when the open version was last written (never: none is)

    ~Session() {
        for (FieldState& field : start.body.fields) {
            secure::WipeString(field.name);
            secure::WipeString(field.value);
        }
        secure::WipeString(start.body.note.value);
    }
};

namespace {

// The card with every stamp, the removed-fields list and the next field id
// left out: what the user sees and history keeps.
CardBody Content(const CardBody& body) {
    CardBody content = body;
    content.iconStamp = content.folderStamp = content.layoutStamp = content.note.stamp = Stamp{};
    for (FieldState& field : content.fields)
        field.stamp = Stamp{};
    content.removed.clear();
    content.nextFieldId = 0;
    content.deleted.reset();
    return content;
}

bool SameContent(const FiledCard& a, const FiledCard& b) {
    return a.folder == b.folder && Content(a.body) == Content(b.body);
}

}  // namespace

// Here, where the session is a complete type.
Card::Card() = default;
Card::~Card() = default;

bool Card::ReadHistory(CardHistory& history) const {
    history = CardHistory{};
    history.card = identity_;
    if (historyId_ == 0)
        return true;
    if (!database_)
        return false;
    RecordReader reader;
    // A history record of another card (damage) is not this card's.
    return database_->ReadRecord(historyId_, reader) && history.Read(reader) &&
           history.card == identity_;
}

void Card::BeginSession() {
    if (session_ || !database_ || id_ == 0 || database_->Format() != 3)
        return;
    RecordReader reader;
    CardBody stored;
    if (!database_->ReadRecord(id_, reader) || !stored.Read(reader))
        return;  // no starting point: the changes are saved without a version
    session_ = std::make_unique<Session>();
    session_->start = FiledCard{std::move(stored), folderIdentity_};
}

void Card::EndSession() {
    session_.reset();
}

bool Card::SaveInSession(const RecordWriter& body) {
    const Stamp now = database_->NewStamp();
    // (A session begun just now, by a move, has no save yet.)
    if (session_ && !session_->last.IsNever() &&
        now.Millis() > session_->last.Millis() + kIdleMillis)
        EndSession();
    BeginSession();
    CardHistory history;
    // Without a starting point, or over a history record that does not load
    // (kept as it is), the card is saved without a version.
    if (!session_ || !ReadHistory(history))
        return database_->WriteRecord(body.Data(), body.Length(), id_);
    // The session's version so far is replaced by the one up to this save.
    if (!session_->written.IsNever() && !history.versions.empty() &&
        history.versions.front().closed == session_->written)
        history.versions.erase(history.versions.begin());
    std::optional<HistoryVersion> version;
    const FiledCard current = Filed();
    // Edits that cancelled out (only stamps differ) are no version.
    if (!SameContent(session_->start, current))
        version = CloseVersion(session_->start, current, now);
    const bool versioned = version.has_value();
    if (version)
        history.Add(std::move(*version));
    history.ApplyCap();
    bool historyWritten = false;
    if (!WriteWithHistory(body, history, false, &historyWritten))
        return false;
    session_->last = now;
    if (historyWritten)
        session_->written = versioned ? now : Stamp{};
    return true;
}

bool Card::SaveWithHistory(const CardHistory& history) {
    if (!database_ || id_ == 0 || database_->Format() != 3)
        return false;
    EndSession();
    RecordWriter body;
    if (!Serialize(body, 3))
        return false;
    bool historyWritten = false;
    return WriteWithHistory(body, history, true, &historyWritten);
}

bool Card::WriteWithHistory(const RecordWriter& body, const CardHistory& history,
                            bool historyRequired, bool* historyWritten) {
    const bool keep = !history.versions.empty();
    RecordWriter bytes;
    const bool encoded = !keep || history.Write(bytes);
    const uint32_t before = historyId_;
    auto storeHistory = [&] {
        if (!encoded)
            return false;
        if (keep && historyId_ != 0)
            return database_->WriteRecord(bytes.Data(), bytes.Length(), historyId_);
        if (keep) {
            uint32_t id = 0;
            if (!database_->AddRecord(bytes.Data(), bytes.Length(), id_, SafeDatabase::kKindHistory,
                                      id))
                return false;
            historyId_ = id;
            return true;
        }
        // The edits cancelled out: no history is left.
        if (historyId_ != 0 && !database_->DeleteRecord(historyId_, false))
            return false;
        historyId_ = 0;
        return true;
    };
    // A batch commits what was done before a refusal, so the order says
    // what a refusal keeps. A session's save stores the card first: when
    // only its history cannot be stored (the index is full), the card is
    // saved without the version. A restore needs both: its history first.
    database_->BeginBatch();
    bool stored = false;
    bool ok = false;
    if (historyRequired) {
        stored = storeHistory();
        ok = stored && database_->WriteRecord(body.Data(), body.Length(), id_);
    } else {
        ok = database_->WriteRecord(body.Data(), body.Length(), id_);
        stored = ok && storeHistory();
    }
    ok = database_->EndBatch() && ok;
    if (!ok)
        historyId_ = before;
    *historyWritten = ok && stored;
    return ok;
}
