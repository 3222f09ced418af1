// Output of rescomp: the C++ table of the program's resources, language
// module files, and installed string files.
#pragma once

#include <string>
#include <vector>

#include "tools/rescomp/DialogSources.h"

namespace rescomp {

// A C++ source defining RegisterZaforaResources() over the resources.
std::string EmitProgramTable(const std::vector<BinaryResource>& resources);
// A module file image (platform/resources/FORMAT.md).
std::vector<uint8_t> EmitModule(const std::vector<BinaryResource>& resources);
// UTF-8 text to UTF-16 little-endian with byte-order mark and CR LF line ends.
std::vector<uint8_t> EmitStringFile(const std::string& utf8);

}  // namespace rescomp
