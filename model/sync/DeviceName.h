// The device name in a bundle's header: a label the other devices show, so
// it is held to what can be shown on one line.
#pragma once

#include <cstddef>
#include <string>

namespace bundles {

// Whether c may appear in a device name: no control character (below
// U+0020, U+007F..U+009F), no surrogate, nothing beyond U+10FFFF.
bool DeviceNameChar(char32_t c);

// UTF-8 of name into out; false for an unpaired surrogate, a character
// DeviceNameChar refuses, or more than kMaxDeviceBytes bytes (Bundle.h).
bool DeviceNameToUtf8(const std::u16string& name, std::string& out);

// The name from size bytes of UTF-8; false for anything DeviceNameToUtf8
// would not write (overlong or cut sequences, encoded surrogates, refused
// characters, too many bytes).
bool DeviceNameFromUtf8(const char* bytes, size_t size, std::u16string& out);

// The name as a bundle can carry it, for a name from a setting or the host:
// each character DeviceNameChar refuses and each unpaired surrogate becomes
// a space, then the name is cut after the last whole character that fits in
// kMaxDeviceBytes UTF-8 bytes. DeviceNameToUtf8 takes what it gives.
std::u16string FitDeviceName(const std::u16string& name);

}  // namespace bundles
