// The built-in card templates in the interface language the user chose in
// zafora (its "Lang" setting in the device folder's registry; English when
// none), read without changing anything in the device folder.
#pragma once

#include <cstdint>
#include <memory>

#include "model/TemplateList.h"

namespace cli {

// The templates in their built-in order (not sorted). Empty when none can
// be loaded (the caller refuses the import then).
std::unique_ptr<TemplateList> LoadInterfaceTemplates();
// The same in the given language (a language id such as 1033, English;
// English when that language's module is missing).
std::unique_ptr<TemplateList> LoadBuiltInTemplates(uint32_t language);
// The language chosen in zafora (its "Lang" setting), English when none.
uint32_t ChosenLanguage();

}  // namespace cli
