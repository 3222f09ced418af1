// A change of the master password also gives the lineage a new sync key:
// bundles written from now on are sealed with a key the old password never
// wrapped. The other devices adopt it as the newer key (its clock is the
// change's), asking there for this password once.
#pragma once

class SafeDatabase;

namespace safesync {

// (Format 3) a new random sync key in the meta record, whose key clock, a
// new stamp's, goes into the replica file with its id (when the unlock took
// the replica file); then ChangePassword. False when the password was not
// changed: the old key is then put back (unless the safe closed after the
// re-key's commit point, where the next open completes the change, new key
// and all). When the new key could not be written the password is changed
// all the same, and the replica file forgets our last bundle's digest, so
// that no bundle reuses the key wrapped under the old password.
bool ChangePasswordAndSyncKey(SafeDatabase& safe, const char16_t* oldPassword,
                              const char16_t* newPassword);

}  // namespace safesync
