// Which fields hold secrets: values that search never matches and that
// listings hide unless asked. Until fields carry a secret mark of their own,
// a field is secret by its name: the names the built-in templates give
// their passwords and PINs in every interface language, and the names of
// security codes and earlier passwords that imports add. Names compare as folder names do
// (letter case ignored, blanks around them dropped).
#pragma once

#include <string_view>

class Field;

bool IsSecretFieldName(std::u16string_view name);
bool IsSecretField(const Field& field);
