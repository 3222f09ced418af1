#include "model/SecretFields.h"

#include "model/Field.h"
#include "model/NoCaseCompare.h"

namespace {

// The password and PIN fields of the built-in templates in English, German,
// French, Russian and Spanish, then the security codes of payment cards.
constexpr std::u16string_view kSecretNames[] = {
    u"Password",
    u"Passwort",
    u"Kennwort",
    u"Mot de passe",
    u"Пароль",
    u"Contraseña",
    u"PIN",
    u"Code PIN",
    u"ПИН-код",
    u"ПИН",
    u"Security code",
    u"Sicherheitscode",
    u"Prüfnummer",
    u"Code de sécurité",
    u"Cryptogramme",
    u"Код безопасности",
    u"CVV",
    u"CVC",
    u"Código de seguridad",
    // What imports name the passwords a login had before.
    u"Earlier password",
};

std::u16string_view Trimmed(std::u16string_view s) {
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

bool IsSecretFieldName(std::u16string_view name) {
    name = Trimmed(name);
    for (std::u16string_view secret : kSecretNames) {
        if (CompareNoCase(name, secret) == 0)
            return true;
    }
    return false;
}

bool IsSecretField(const Field& field) {
    // A secret by type (format 3) or attribute, or by its name in the safes
    // of the earlier format, which hold neither.
    return field.Type() == kFieldSecret || field.Type() == kFieldOtpSeed ||
           field.Attributes().IsSecretKind() || IsSecretFieldName(field.Name());
}
