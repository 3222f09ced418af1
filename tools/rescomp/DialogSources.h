// Dialog templates, soft-key bar definitions, menus and string resources:
// readable source and their binary layouts (platform/resources/FORMAT.md).
//
// Source (UTF-8):
//   dialog <id>
//     style <NAME> ...             window and dialog styles by name
//     size <cx> <cy>               dialog units
//     title <text>
//     font <points> <face>
//     control <id> <CLASS> <x> <y> <cx> <cy> <NAME|NAME...> [text]
//   menubar <id> <menu id>
//     button <image> <command> <state> <style> <string id> <reserved> <submenu>
//   menu <id>
//     item <command> <text>
//     popup <text>   ... items ...   end
//   string <id> <text>
// Numbers may also be written as the platform's constant names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rescomp {

struct BinaryResource {
    std::u16string typeName;  // empty for integer types
    uint16_t typeId = 0;
    uint16_t id = 0;
    std::vector<uint8_t> data;
};

// Every resource defined in the file.
std::vector<BinaryResource> ParseDialogFile(const std::string& path);

}  // namespace rescomp
