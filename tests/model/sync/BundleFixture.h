// Images and keys for the bundle's tests: a rich copy of a safe (history,
// deletions, folder aliases, marks, templates, secrets, a one-time code
// seed, texts beyond the Basic Multilingual Plane), a sync key and a header
// whose wrap is made once at the cheapest cost.
#pragma once

#include <cstdint>

#include "model/MetaRecord.h"
#include "model/merge/SafeImage.h"
#include "model/sync/Bundle.h"

namespace bundletest {

inline constexpr char16_t kPassword[] = u"Pässwörd 🔑";

// Everything follows from seed; edits random edits after the common safe.
merge::SafeImage RichImage(uint32_t seed, int edits = 60);

// A header for image's lineage, sealed under key, its wrap made with
// kPassword at 1 pass and 8 KiB.
bundles::BundleHeader HeaderFor(const merge::SafeImage& image, const SyncKey& key);

SyncKey NewKey();

}  // namespace bundletest
