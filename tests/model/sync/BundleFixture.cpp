/*
 * Builds the bundle tests' inputs. RichImage runs seeded random edits on a six-card common safe
 * through a Replica, takes its image, then writes into that image a folder and card with hand-made
 * fields, a template, deletions, an alias and meta marks. NewKey returns a freshly generated sync
 * key. HeaderFor fills a bundle header for an image's lineage and wraps a given key with
 * kPassword.
 */
#include "BundleFixture.h"

#include <random>

#include "MergeScenario.h"
#include "model/SeedValue.h"

namespace bundletest {

namespace {

FieldState Field(uint16_t id, uint16_t type, std::u16string name, std::u16string value) {
    FieldState field;
    field.id = id;
    // The stamp grows with the id, so each field's stamp differs; for id 3 it is 1'700'000'000'003
    // milliseconds with counter 7.
    field.stamp = Stamp::FromMillis(1'700'000'000'000 + id, 7);
    field.type = type;
    field.name = std::move(name);
    field.value = std::move(value);
    return field;
}

}  // namespace

merge::SafeImage RichImage(uint32_t seed, int edits) {
    std::mt19937 random(seed);
    mergetest::Replica replica(mergetest::CommonSafe(random, 6), 0xB0B, random);
    replica.RandomEdits(edits);
    merge::SafeImage image = replica.Image();

    // A card of every kind of value, names and texts in several scripts.
    const Identity folder = replica.AddFolder(u"Ünïcödé 𝄞 Папка");
    const Identity card = replica.AddCard(folder, u"Банк ✓");
    // Taken again after AddFolder and AddCard so the image holds the new folder and card; the
    // changes below touch only this image, not the replica.
    image = replica.Image();
    CardBody& body = image.cards.at(card).body;
    const uint16_t next = body.nextFieldId;
    FieldState secret = Field(next, 4, u"Passwort", u"s3cr€t 😀");
    secret.attributes.what = ValueKind::kPassword;
    secret.attributes.flags = FieldAttributes::kShowAlways;
    secret.attributes.unknown.push_back({42, {1, 2, 3}});
    body.fields.push_back(secret);
    // The seed as a reload gives it back: the record stores it parsed.
    std::u16string link;
    (void)CanonicalSeedLink(u"otpauth://totp/Issuer:me?secret=JBFHX9CSUMMI2IFV&issuer=Issuer",
                            link);
    // Holds the link as CanonicalSeedLink rewrote it, so a reload compares equal.
    body.fields.push_back(Field(next + 1, 5, u"Code", link));
    body.fields.push_back(Field(next + 2, 3, u"Expiry", u"2031-12-31"));
    // Fields next to next + 3 are in use, so the next free id lies past them.
    body.nextFieldId = static_cast<uint16_t>(next + 4);
    // Long texts, so that the payload spans several 64 KiB messages.
    body.note.value = std::u16string(50000, u'n') + u"𝄞";
    body.fields.push_back(Field(next + 3, 0, u"Long", std::u16string(60000, u'ж')));
    body.removed.push_back({static_cast<uint16_t>(next + 7), Stamp::FromMillis(5, 1)});

    merge::ImageTemplate entry;
    entry.body.identity = replica.NewIdentity();
    entry.body.icon = 3;
    entry.body.fields.push_back(Field(1, 0, u"Nom d'utilisateur", u""));
    entry.body.nextFieldId = 2;
    image.templates[entry.body.identity] = entry;

    image.deletions.Add({replica.NewIdentity(), 2, Stamp::FromMillis(1'700'000'000'000, 3)});
    image.deletions.AddAlias(replica.NewIdentity(), folder);
    image.meta.replicas.push_back({replica.NewIdentity(), 17});
    image.meta.changedOnTwoDevices.push_back(card);
    image.meta.doNotWarn.push_back({card, NoWarning::kBothFactors});
    image.meta.lastMerge = 99;
    (void)image.meta.syncKey.Generate();
    return image;
}

SyncKey NewKey() {
    SyncKey key;
    (void)key.Generate();
    return key;
}

bundles::BundleHeader HeaderFor(const merge::SafeImage& image, const SyncKey& key) {
    bundles::BundleHeader header;
    header.lineage = image.meta.lineage;
    header.replica = Identity::Random();
    header.number = 3;
    header.writtenAt = 1'765'000'000'000;
    header.keyId = bundles::KeyIdOf(key);
    header.keyClock = 0x1234'5678'9ABC;
    // The result is dereferenced unchecked, so the wrap must succeed at this cost.
    header.wrap = *bundles::WrapKey(key, header.keyId, header.keyClock, kPassword, 1, 8);
    header.device = u"Anna's Täblet ⌘";
    return header;
}

}  // namespace bundletest
