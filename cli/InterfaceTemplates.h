// The built-in card templates in the interface language the user chose in
// zafora (its "Lang" setting in the device folder's registry; English when
// none), read without changing anything in the device folder.
#pragma once

#include <memory>

#include "model/TemplateList.h"

namespace cli {

// The templates in their built-in order (not sorted). Empty when none can
// be loaded (the caller refuses the import then).
std::unique_ptr<TemplateList> LoadInterfaceTemplates();

}  // namespace cli
