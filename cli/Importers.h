// Readers of the files `import` takes. Each reads the whole file into an
// ImportPlan or throws CliError (exit 65) with the line and the reason; none
// touches the safe.
#pragma once

#include <string>
#include <string_view>

#include "cli/ImportPlan.h"

namespace cli {

class CardBuilder;

struct ImportSource {
    std::string_view text;  // the file's bytes
    std::string file;       // its name, for messages
    // --folder: every card goes into this folder (empty: the file's own).
    std::u16string folder;
};

// The lossless format of `export --format json`.
ImportPlan ReadZaforaJson(const ImportSource& source, const std::u16string& noteFieldName);
// The CSV export of KeePassXC.
ImportPlan ReadKeePassXcCsv(const ImportSource& source, const CardBuilder& builder);
// The unencrypted JSON export of Bitwarden.
ImportPlan ReadBitwardenJson(const ImportSource& source, const CardBuilder& builder);

}  // namespace cli
