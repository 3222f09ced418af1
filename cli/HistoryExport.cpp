/*
 * Builds the JSON text that an export with history adds. JsonHistoryMember gives one card's
 * versions. JsonRemovedMembers gives the top-level arrays: deleted folders, deleted cards (each
 * with its history), the deletions record, folder aliases and the meta record's card marks. All
 * text is joined by hand. Indentation comes from the pad strings, and each member starts with
 * ",\n" so the caller can append it after the member before. ChangeName and DeletedKindName turn
 * stored kind numbers into the names the JSON uses, and the importer reads the same change names
 * back.
 */
#include "cli/HistoryExport.h"

#include <algorithm>
#include <iterator>

#include "cli/Exporters.h"
#include "cli/Json.h"
#include "model/MetaRecord.h"
#include "model/merge/SafeImage.h"

namespace cli {

namespace {

// Every id member of the export is written this way: the identity's hex text inside double quotes.
std::string Quoted(const Identity& id) {
    return "\"" + id.Hex() + "\"";
}

// A field's whole state: a field object without its id.
std::string JsonState(const FieldState& state) {
    return "{\"kind\": " + JsonFieldKind(state.type) + ", \"name\": " + JsonString(state.name) +
           ", \"value\": " + JsonString(state.value) + ", \"stamp\": " + JsonStamp(state.stamp) +
           ", \"attributes\": " + JsonAttributes(state.attributes, true) + "}";
}

// Card-level changes (position, icon, folder) carry only the earlier stamp plus their own member.
// Field changes carry the whole earlier state. A removed change also carries the position the
// field had. Example: {"field": 3, "what": "removed", "state": {...}, "index": 1}.
std::string JsonChange(const HistoryChange& change) {
    std::string out = "{\"field\": " + std::to_string(change.fieldId) + ", \"what\": \"" +
                      ChangeName(change.what) + "\"";
    switch (change.what) {
        case ChangeKind::kPosition:
            out += ", \"stamp\": " + JsonStamp(change.earlier.stamp) + ", \"order\": [";
            for (size_t i = 0; i < change.order.size(); ++i)
                out += (i ? ", " : "") + std::to_string(change.order[i]);
            out += "]";
            break;
        case ChangeKind::kIcon:
            out += ", \"stamp\": " + JsonStamp(change.earlier.stamp) +
                   ", \"icon\": " + std::to_string(change.icon);
            break;
        case ChangeKind::kFolder:
            out += ", \"stamp\": " + JsonStamp(change.earlier.stamp) +
                   ", \"folder\": " + Quoted(change.folder);
            break;
        default:
            out += ", \"state\": " + JsonState(change.earlier);
            if (change.what == ChangeKind::kRemoved)
                out += ", \"index\": " + std::to_string(change.position);
    }
    return out + "}";
}

// A null history (a card missing from the image) and an empty one both give "[]" on one line.
// Otherwise versions sit at pad plus two spaces and changes at pad plus four, and the closing
// bracket returns to pad.
std::string JsonVersions(const CardHistory* history, const std::string& pad) {
    if (!history || history->versions.empty())
        return "[]";
    std::string out = "[";
    for (size_t v = 0; v < history->versions.size(); ++v) {
        const HistoryVersion& version = history->versions[v];
        // Only the first version starts with a bare newline and later ones with ",\n", so the
        // array never has a trailing comma.
        out += v ? ",\n" : "\n";
        out += pad + "  {\"closed\": " + JsonStamp(version.closed) +
               ", \"flags\": " + std::to_string(version.flags) + ", \"changes\": [";
        for (size_t c = 0; c < version.changes.size(); ++c)
            out += "\n" + pad + "    " + JsonChange(version.changes[c]) +
                   (c + 1 < version.changes.size() ? "," : "");
        out += "\n" + pad + "  ]}";
    }
    return out + "\n" + pad + "]";
}

std::string Stamped(const char* name, const Stamp& stamp) {
    return std::string("\"") + name + "\": " + JsonStamp(stamp);
}

}  // namespace

// The kinds are numbered from 1, so the index is the kind minus one. A kind of 0 wraps to the
// largest size_t and, like anything above 9, gives "unknown". This order must match kWhat in
// ZaforaJsonReader::Change, which maps the name at index k back to kind k + 1.
const char* ChangeName(ChangeKind what) {
    static const char* const kNames[] = {"value",   "name",     "type", "attributes", "added",
                                         "removed", "position", "icon", "folder"};
    const auto index = static_cast<size_t>(what) - 1;
    return index < std::size(kNames) ? kNames[index] : "unknown";
}

// Kinds 0 to 2 index the table directly. For any other kind the result is null, and
// JsonRemovedMembers then writes the number itself.
const char* DeletedKindName(uint8_t kind) {
    static const char* const kNames[] = {"card", "folder", "template"};
    return kind < std::size(kNames) ? kNames[kind] : nullptr;
}

std::string JsonHistoryMember(const merge::SafeImage& image, const Identity& card,
                              const std::string& pad) {
    const auto found = image.cards.find(card);
    return ",\n" + pad + "\"history\": " +
           JsonVersions(found != image.cards.end() ? &found->second.history : nullptr, pad);
}

// Each array is closed with "]" right away when nothing was written into it, and with "\n  ]"
// otherwise. The "first" flag tracks this for the two map walks, which skip entries that have no
// deleted marker.
std::string JsonRemovedMembers(const merge::SafeImage& image, const MetaRecord& meta) {
    std::string out = ",\n  \"deletedFolders\": [";
    bool first = true;
    for (const auto& [identity, folder] : image.folders) {
        if (!folder.body.deleted)
            continue;
        out += first ? "\n" : ",\n";
        first = false;
        out += "    {\"name\": " + JsonString(folder.body.name) +
               ", \"icon\": " + std::to_string(folder.body.icon) + ", \"id\": " + Quoted(identity) +
               ", " + Stamped("nameStamp", folder.body.nameStamp) + ", " +
               Stamped("deleted", folder.body.deleted->stamp) + "}";
    }
    out += first ? "]" : "\n  ]";

    out += ",\n  \"deletedCards\": [";
    first = true;
    for (const auto& [identity, card] : image.cards) {
        if (!card.body.deleted)
            continue;
        out += first ? "\n" : ",\n";
        first = false;
        // The deleted card's object is written at four spaces, so the members added to it sit at
        // six. Its history versions then sit at eight.
        const std::string in(6, ' ');
        // The tail goes inside the card object that WriteJsonCard writes. It adds the folder, the
        // deletion stamp, the folder it was deleted from and the card's history.
        const std::string tail = ",\n" + in + "\"folder\": " + Quoted(card.folder) + ", " +
                                 Stamped("deleted", card.body.deleted->stamp) +
                                 ", \"deletedFrom\": " + Quoted(card.body.deleted->origin) +
                                 JsonHistoryMember(image, identity, in);
        WriteJsonCard(out, card.body, true, std::string(4, ' '), tail, true);
    }
    out += first ? "]" : "\n  ]";

    out += ",\n  \"deletions\": [";
    const auto& deleted = image.deletions.deleted;
    for (size_t i = 0; i < deleted.size(); ++i) {
        const char* kind = DeletedKindName(deleted[i].kind);
        out += std::string(i ? ",\n" : "\n") + "    {\"id\": " + Quoted(deleted[i].identity) +
               ", \"kind\": " +
               (kind ? std::string("\"") + kind + "\"" : std::to_string(deleted[i].kind)) + ", " +
               Stamped("stamp", deleted[i].stamp) + "}";
    }
    out += deleted.empty() ? "]" : "\n  ]";

    out += ",\n  \"folderAliases\": [";
    const auto& aliases = image.deletions.aliases;
    for (size_t i = 0; i < aliases.size(); ++i)
        out += std::string(i ? ",\n" : "\n") + "    {\"alias\": " + Quoted(aliases[i].alias) +
               ", \"survivor\": " + Quoted(aliases[i].survivor) + "}";
    out += aliases.empty() ? "]" : "\n  ]";

    // Copied because meta is const. Sorted so the output order follows Identity's ordering, not
    // the stored order.
    std::vector<Identity> marked = meta.changedOnTwoDevices;
    std::sort(marked.begin(), marked.end());
    out += ",\n  \"changedOnTwoDevices\": [";
    for (size_t i = 0; i < marked.size(); ++i)
        out += (i ? ", " : "") + Quoted(marked[i]);
    out += "]";

    std::vector<NoWarning> quiet = meta.doNotWarn;
    // Sorted by card only, and std::sort is not stable, so two entries for the same card may come
    // out in either order.
    std::sort(quiet.begin(), quiet.end(),
              [](const NoWarning& a, const NoWarning& b) { return a.card < b.card; });
    out += ",\n  \"doNotWarn\": [";
    for (size_t i = 0; i < quiet.size(); ++i)
        out += std::string(i ? ", " : "") + "{\"card\": " + Quoted(quiet[i].card) +
               ", \"flags\": " + std::to_string(quiet[i].flags) + "}";
    // Ends without a newline; the caller closes the enclosing object.
    return out + "]";
}

}  // namespace cli
