// How the names of folders, cards and templates are ordered for the user.
// The program hands in a comparison (the collation of the device's locale);
// without one, names compare case-insensitively. Sorting keeps the order of
// names that compare equal.
#pragma once

#include <functional>
#include <string_view>

// <0, 0 or >0 like a three-way comparison.
using NameOrder = std::function<int(std::u16string_view, std::u16string_view)>;

// a against b under order, or case-insensitively when order is empty.
int CompareNames(const NameOrder& order, std::u16string_view a, std::u16string_view b);
