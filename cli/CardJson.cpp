/*
 * Builds the JSON text that list, show and search print, by string concatenation with each text
 * value escaped through JsonString. Every card is named by its title plus the number TitleNumber
 * gives it, which is found by scanning the cards before it in its folder. CardName supplies that
 * shared "title" and "number" pair to all three writers. Arrays that have entries put each one on
 * its own indented line, empty arrays stay on one line, and each document ends in a newline.
 */
#include "cli/CardJson.h"

#include "cli/Exporters.h"
#include "cli/Json.h"
#include "model/Card.h"
#include "model/Field.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/SecretFields.h"

namespace cli {

namespace {

// Returns key-value pairs without braces so that each caller can wrap them with its own keys. The
// index must be below the folder's CardCount, because the card pointer is dereferenced unchecked.
std::string CardName(const Folder& folder, size_t index) {
    const Card* card = folder.CardAt(index);
    return "\"title\": " + JsonString(card->Title()) +
           ", \"number\": " + std::to_string(TitleNumber(folder, index));
}

}  // namespace

// Counts the earlier cards whose title is exactly equal, with no case folding, and starts from 1.
// For titles A, B, A, A, index 3 gives 3 and index 1 gives 1. Each call rescans from the start, so
// numbering a whole folder this way is quadratic in its card count.
size_t TitleNumber(const Folder& folder, size_t index) {
    size_t number = 1;
    for (size_t c = 0; c < index; ++c)
        if (folder.CardAt(c)->Title() == folder.CardAt(index)->Title())
            ++number;
    return number;
}

std::string ListJson(const FolderList& folders) {
    std::string out = "{\"folders\": [";
    for (size_t f = 0; f < folders.Count(); ++f) {
        const Folder& folder = *folders.At(f);
        // The first folder is preceded only by a newline and indent, and every later one by a
        // comma as well, so no trailing comma appears.
        out += f ? ",\n  " : "\n  ";
        out += "{\"name\": " + JsonString(folder.Name()) +
               ", \"icon\": " + std::to_string(folder.Icon()) + ", \"cards\": [";
        for (size_t c = 0; c < folder.CardCount(); ++c)
            out += std::string(c ? ", " : "") + "{" + CardName(folder, c) +
                   ", \"icon\": " + std::to_string(folder.CardAt(c)->Icon()) + "}";
        out += "]}";
    }
    // With no folders the result is {"folders": []} on one line.
    out += folders.Count() ? "\n]}\n" : "]}\n";
    return out;
}

std::string CardJson(const Folder& folder, const Card& card, bool showSecrets) {
    // Finds the card by its address rather than its title, so each of several cards with the same
    // title gets its own number.
    size_t index = 0;
    while (index < folder.CardCount() && folder.CardAt(index) != &card)
        ++index;
    std::string out = "{\"folder\": " + JsonString(folder.Name()) + ", " + CardName(folder, index) +
                      ", \"icon\": " + std::to_string(card.Icon()) + ",\n \"fields\": [";
    for (size_t i = 0; i < card.FieldCount(); ++i) {
        const Field& field = *card.FieldAt(i);
        // The flag is reported as true even when the value is hidden, so a script can tell a
        // hidden secret from an empty value.
        const bool secret = IsSecretField(field);
        out += i ? ",\n  " : "\n  ";
        out += "{\"kind\": " + JsonFieldKind(field.Type()) +
               ", \"name\": " + JsonString(field.Name()) + ", \"value\": " +
               (secret && !showSecrets ? std::string("null") : JsonString(field.Value())) +
               ", \"secret\": " + (secret ? "true" : "false") + "}";
    }
    // The closing bracket goes on its own line only when at least one field line was written.
    out += card.FieldCount() ? "\n ],\n" : "],\n";
    out += " \"note\": " + JsonString(card.Note()) + "}\n";
    return out;
}

// Each pair is a folder and a card index within it, and every index must be valid for its folder.
// The output keeps the order of the vector.
std::string SearchJson(const std::vector<std::pair<const Folder*, size_t>>& found) {
    std::string out = "{\"cards\": [";
    for (size_t i = 0; i < found.size(); ++i)
        out += std::string(i ? ",\n  " : "\n  ") +
               "{\"folder\": " + JsonString(found[i].first->Name()) + ", " +
               CardName(*found[i].first, found[i].second) + "}";
    out += found.empty() ? "]}\n" : "\n]}\n";
    return out;
}

}  // namespace cli
