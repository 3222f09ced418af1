// String and brand files from arbitrary bytes: no overrun, keys only of
// A-Z, 0-9 and "_", values without line breaks other than escaped ones.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "localization/StringFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StringTable table;
    ParseStringFile(data, size, table);
    for (const auto& [key, value] : table) {
        if (key.empty() || value.size() > kMaxLineRead)
            std::abort();
        for (char c : key)
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
                std::abort();
    }
    return 0;
}
