// The texts that add and edit put into a card, checked before anything is
// written: what the safe cannot keep whole is refused (exit 64), never cut.
#pragma once

#include <optional>
#include <string>

#include "cli/Commands.h"

class Card;
class CardTemplate;
class TemplateList;

namespace cli {

// A field's name or value: UTF-8, no NUL, at most 255 units (what a record
// keeps). `what` names it in the message.
std::u16string FieldText(const std::string& utf8, const std::string& what);

// The note of --note or --note-file (UTF-8, no NUL, at most the 1023 units
// a card keeps); nothing when neither was given.
std::optional<std::u16string> NoteOf(const CommandLine& line);

// The index of the field --field, --remove-field or the like names in card:
// the occurrence-th field of that name (matched exactly, else without
// regard to case). Exit 64 naming the card's fields when there is none.
size_t FieldIndex(const Card& card, const std::string& name, size_t occurrence);

// NAME[#K]: the name and K (1 when not given).
std::pair<std::string, size_t> SplitOccurrence(const std::string& text);

// The template named `name`: the safe's own templates, then the built-in
// ones in the interface language, then in English; exact names first, then
// without regard to case. Exit 64 listing the names when there is none.
// The lists are borrowed for the call.
const CardTemplate& FindTemplate(const std::string& name, const TemplateList& stored,
                                 const TemplateList& interface, const TemplateList& english);

}  // namespace cli
