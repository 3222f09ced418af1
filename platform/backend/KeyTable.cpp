/*
 * Maps script key names and single characters to a virtual key code and the character it types,
 * for the script parser.
 */
#include "platform/backend/KeyTable.h"

#include "platform/Messages.h"

namespace platform {

// Lower-case letters share the upper-case key, so 'q' gives 'Q', because key codes for letters and
// digits are their upper-case ASCII values; any other character gets 0.
UINT KeyForCharacter(char16_t c) {
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 'A';
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return c;
    if (c == u' ')
        return VK_SPACE;
    return 0;
}

bool KeyFromName(const std::u16string& name, UINT* virtualKey, char16_t* character) {
    static const struct {
        const char16_t* name;
        UINT vk;
    } kNamed[] = {
        {u"left-soft", VK_TSOFT1}, {u"right-soft", VK_TSOFT2},
        {u"back", VK_TBACK},       {u"up", VK_UP},
        {u"down", VK_DOWN},        {u"left", VK_LEFT},
        {u"right", VK_RIGHT},      {u"enter", VK_RETURN},
    };
    for (const auto& k : kNamed) {
        if (name == k.name) {
            *virtualKey = k.vk;
            *character = 0;
            return true;
        }
    }
    // Example: "ctrl-c" gives key 'C' and character 3, the control character c - a + 1; only a, x,
    // c and v are accepted.
    if (name.size() == 6 && name.compare(0, 5, u"ctrl-") == 0) {
        const char16_t letter = name[5];
        if (letter != u'a' && letter != u'x' && letter != u'c' && letter != u'v')
            return false;
        *virtualKey = static_cast<UINT>(letter - u'a' + u'A');
        *character = static_cast<char16_t>(letter - u'a' + 1);
        return true;
    }
    // Any other single character is typed as it is, with KeyForCharacter's code, which may be 0.
    if (name.size() != 1)
        return false;
    *character = name[0];
    *virtualKey = KeyForCharacter(name[0]);
    return true;
}

}  // namespace platform
