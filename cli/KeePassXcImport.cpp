// KeePassXC's CSV: a header row naming the columns, then one entry a row.
// Group is the path of the entry's group from the root ("Root/Email");
// the root itself is left out of folder names, except for the root's own
// entries, which go to a folder of the root's name.
#include <array>
#include <optional>

#include "cli/CardBuilder.h"
#include "cli/CliError.h"
#include "cli/Csv.h"
#include "cli/Importers.h"
#include "cli/TerminalText.h"
#include "cli/Text.h"
#include "model/Field.h"

namespace cli {

namespace {

enum Column {
    kGroup,
    kTitle,
    kUsername,
    kPassword,
    kUrl,
    kNotes,
    kTotp,
    kIcon,
    kModified,
    kCreated,
    kColumns
};

constexpr std::array<const char16_t*, kColumns> kNames = {
    u"Group", u"Title", u"Username", u"Password",      u"URL",
    u"Notes", u"TOTP",  u"Icon",     u"Last Modified", u"Created"};
// Older versions write only the first six.
constexpr int kRequired = 6;

std::u16string GroupFolder(const std::u16string& group) {
    const size_t slash = group.find(u'/');
    return slash == std::u16string::npos ? group : group.substr(slash + 1);
}

}  // namespace

ImportPlan ReadKeePassXcCsv(const ImportSource& source, const CardBuilder& builder) {
    const std::vector<CsvRecord> rows = ParseCsv(source.text, source.file);
    if (rows.empty())
        throw BadInput(source.file, 1, "an empty file: expected a header row");
    std::array<std::optional<size_t>, kColumns> at;
    const CsvRecord& header = rows.front();
    for (size_t i = 0; i < header.fields.size(); ++i) {
        size_t c = 0;
        while (c < kColumns && header.fields[i] != kNames[c])
            ++c;
        if (c == kColumns)
            throw BadInput(source.file, header.line,
                           "an unknown column set: column \"" + TerminalText(header.fields[i]) +
                               "\" is not one of Group, Title, Username, Password, URL, Notes, "
                               "TOTP, Icon, Last Modified, Created");
        if (at[c])
            throw BadInput(source.file, header.line,
                           "the column \"" + TerminalText(header.fields[i]) + "\" is given twice");
        at[c] = i;
    }
    for (int c = 0; c < kRequired; ++c)
        if (!at[c])
            throw BadInput(
                source.file, header.line,
                "an unknown column set: the column \"" + EncodeUtf8(kNames[c]) + "\" is missing");

    ImportPlan plan;
    for (size_t r = 1; r < rows.size(); ++r) {
        const CsvRecord& row = rows[r];
        if (row.fields.size() != header.fields.size())
            throw BadInput(source.file, row.line,
                           "the row has " + std::to_string(row.fields.size()) +
                               " fields, the header " + std::to_string(header.fields.size()));
        auto get = [&](int c) { return at[c] ? row.fields[*at[c]] : std::u16string(); };
        const bool web = !get(kUrl).empty();
        // Web site: Site, Login, Password, URL, Other. Password: System, Login, Password, ...
        std::vector<ItemValue> values = {
            {0, u"Title", get(kTitle)},
            {1, u"Username", get(kUsername)},
            {2, u"Password", get(kPassword)},
            {web ? 3 : -1, u"URL", get(kUrl)},
            {-1, u"TOTP", get(kTotp), SeedColumnKind(get(kTotp))},
            {-1, u"Created", get(kCreated)},
            {-1, u"Last Modified", get(kModified)},
        };
        // Icon 0 is the default key icon: only another choice is worth keeping.
        if (get(kIcon) != u"0")
            values.push_back({-1, u"Icon", get(kIcon), kFieldNumber});
        PlannedCard card = builder.Build(web ? ItemTemplate::kWebSite : ItemTemplate::kPassword,
                                         values, get(kNotes), row.line);
        const std::u16string folder =
            source.folder.empty() ? FolderName(GroupFolder(get(kGroup)), u"Root", plan.warnings)
                                  : source.folder;
        plan.FolderNamed(folder).cards.push_back(std::move(card));
    }
    return plan;
}

}  // namespace cli
