// What the fields of the built-in card templates hold: their attributes and
// the field type new cards get, by template and field position, the same in
// every interface language (the table is listed in model/TEMPLATES.md). And
// the matcher that recognises a format 2 card made from one of them, so that
// the upgrade can give its fields the same attributes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/FieldAttributes.h"
#include "model/FieldState.h"
#include "platform/Types.h"

struct TemplateFieldTraits {
    FieldAttributes attributes;
    // The type a new card's field gets: the resource's own (text, number,
    // phone, date), except 4 (a secret) for passwords, PINs and security codes.
    uint16_t type = 0;

    bool operator==(const TemplateFieldTraits&) const = default;
};

// How many built-in templates the table describes (the records of the
// template resource, in their order).
size_t BuiltInTemplateCount();
// The icon of built-in template templateIndex; 0 beyond the table.
uint16_t BuiltInTemplateIcon(size_t templateIndex);
// One entry per field of template templateIndex, in the resource's order;
// null beyond the table. The vectors live for the whole run.
const std::vector<TemplateFieldTraits>* BuiltInTemplateTraits(size_t templateIndex);
// The same for a template as read from the resources: null too when its
// icon or field count is not the table's (a language module of another
// build), whose fields the table's entries would not describe.
const std::vector<TemplateFieldTraits>* BuiltInTemplateTraits(size_t templateIndex, uint16_t icon,
                                                              size_t fieldCount);

// A card recognised as made from a built-in template.
struct TemplateMatch {
    size_t templateIndex = 0;
    // One entry per field of the card, in the card's order: the traits of the
    // template field it was made from, or null for a field the user added
    // after them (it keeps the default attributes and its type).
    std::vector<const TemplateFieldTraits*> fields;
};

// The field names of the built-in templates in the interface languages,
// read once (build one per upgrade, not one per card); matching is then a
// lookup in memory.
//
// A card matches template T of language L when
// - its icon is T's icon;
// - its fields, from the first on, carry names of T's fields in T's order:
//   each matches the earliest field of T of its name after the one the field
//   before it matched, else that same one again (a value continued in a
//   field of the same name); fields of T may be missing (the program drops
//   fields left empty), but the card's first field must match;
// - every field after the last matched one (fields the user added) bears a
//   name that no field of T has in any of the languages: a template field
//   out of order (moved), after a renamed one or in another language
//   refuses the card.
// Names compare exactly, code unit by code unit, as stored. Languages are
// tried in the order they were added; the first that matches wins.
class TemplateMatcher {
public:
    // The languages of the program's templates, in the order they are tried:
    // English (the program's own resources), then the language modules
    // loc_zf.<id as four lower-case hex digits>.
    static constexpr uint16_t kLanguages[] = {0x0409, 0x0407, 0x040C, 0x0C0A, 0x0419};

    TemplateMatcher() = default;

    // Reads the templates of resourceId in every language of kLanguages
    // whose module the module search finds; LanguageCount() tells how many.
    static TemplateMatcher LoadInstalled(uint16_t resourceId);

    // Adds the templates of resourceId of one module (null: the program's
    // own resources). False, and nothing added, when a template record is
    // missing or unreadable or the templates do not have the table's icons
    // and field counts: its names would give fields the wrong attributes.
    bool AddLanguage(HMODULE module, uint16_t resourceId);
    size_t LanguageCount() const { return languages_.size(); }

    // The template the card with this icon and these field names (in order)
    // was made from; nothing when none matches.
    std::optional<TemplateMatch> Match(uint16_t icon, std::span<const std::u16string> names) const;

private:
    // Per language, per template, its field names in order.
    using Names = std::vector<std::vector<std::u16string>>;
    std::optional<TemplateMatch> MatchOne(size_t languageIndex, size_t templateIndex,
                                          std::span<const std::u16string> names) const;
    // Whether any language names a field of the template so.
    bool IsFieldName(size_t templateIndex, const std::u16string& name) const;

    std::vector<Names> languages_;
};

// The upgrade of one card from format 2: when matcher finds the template the
// card (icon, fields in order) was made from, its matched fields get that
// template field's attributes, and those whose kind is a password, PIN or
// security code become secrets (type 4); every other field keeps its type
// and the added fields keep everything. Returns the positions of the fields
// whose type changed (their earlier state is the first version of the
// card's history); empty too when nothing matched.
std::vector<size_t> GiveTemplateAttributes(const TemplateMatcher& matcher, uint16_t icon,
                                           std::vector<FieldState>& fields);
