// Safe images for the benchmarks that take a copy as plain data (the merge,
// the sync bundle): numbered identities and web logins of four fields.
#pragma once

#include <string>

#include "model/merge/SafeImage.h"

namespace benchimage {

// An identity that tells the object's kind and number apart at a glance.
inline Identity Numbered(uint32_t n, uint8_t kind) {
    Identity identity;
    identity.bytes[0] = kind;
    for (int i = 0; i < 4; ++i)
        identity.bytes[12 + i] = static_cast<uint8_t>(n >> (8 * (3 - i)));
    return identity;
}

// Card n (Name, Login, a secret Password, Site, each holding `value`) in
// folder f, every part stamped `made`; no history versions.
inline merge::ImageCard WebLogin(uint32_t n, uint32_t folder, const Stamp& made,
                                 const std::u16string& value) {
    merge::ImageCard card;
    card.body.identity = Numbered(n, 0);
    card.folder = Numbered(folder, 1);
    card.body.iconStamp = card.body.folderStamp = card.body.layoutStamp = made;
    card.body.nextFieldId = 5;
    const char16_t* names[] = {u"Name", u"Login", u"Password", u"Site"};
    for (uint16_t i = 0; i < 4; ++i)
        card.body.fields.push_back(FieldState{static_cast<uint16_t>(i + 1),
                                              made,
                                              static_cast<uint16_t>(i == 2 ? 4 : 0),
                                              {},
                                              names[i],
                                              value});
    card.history.card = card.body.identity;
    return card;
}

}  // namespace benchimage
