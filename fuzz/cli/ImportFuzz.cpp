// The import readers from arbitrary bytes (the first byte picks the format):
// each either refuses the file with exit 65 and a "file:line:" message, or
// gives cards that the safe can store whole: no value longer than a field,
// no note longer than a card keeps, every folder name within its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "cli/CardBuilder.h"
#include "cli/CliError.h"
#include "cli/Importers.h"
#include "model/Card.h"
#include "model/CardTemplate.h"
#include "model/Field.h"
#include "model/Folder.h"
#include "model/TemplateList.h"
#include "otp/TotpSeed.h"

namespace {

// 34 templates of three fields each: the readers only need their shape.
const TemplateList& Templates() {
    static TemplateList* list = [] {
        auto* made = new TemplateList;
        for (int t = 0; t < 34; ++t) {
            auto entry = std::make_unique<CardTemplate>();
            for (uint16_t f = 0; f < 12; ++f) {
                auto field = std::make_unique<Field>();
                field->Init(f % 4, u"Field", u"");
                entry->InsertField(std::move(field), entry->FieldCount());
            }
            made->Push(std::move(entry));
        }
        return made;
    }();
    return *list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const cli::CardBuilder builder(Templates());
    const cli::ImportSource source{
        std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), "input", {}};
    cli::ImportPlan plan;
    try {
        switch (data[0] % 3) {
            case 0:
                plan = cli::ReadZaforaJson(source, builder.NoteFieldName());
                break;
            case 1:
                plan = cli::ReadKeePassXcCsv(source, builder);
                break;
            default:
                plan = cli::ReadBitwardenJson(source, builder);
                break;
        }
    } catch (const cli::CliError& e) {
        if (e.Code() != cli::kExitBadInput || std::string(e.what()).rfind("input:", 0) != 0)
            std::abort();
        return 0;
    }
    for (const cli::PlannedFolder& folder : plan.folders) {
        if (folder.name.empty() || folder.name.size() > Folder::kMaxName)
            std::abort();
        for (const cli::PlannedCard& card : folder.cards) {
            if (card.note.size() > Card::kMaxNote)
                std::abort();
            for (const cli::PlannedField& field : card.fields) {
                if (field.name.size() > 255)
                    std::abort();
                // A one-time code seed is kept whole (its link or secret may
                // be long) and must be one; every other value fits a field.
                otp::TotpSeed seed;
                if (field.kind == kFieldOtpSeed
                        ? otp::TotpSeed::Parse(field.value, seed) != otp::SeedProblem::kNone
                        : field.value.size() > 255)
                    std::abort();
            }
        }
    }
    return 0;
}
