// The sync folder that a file-sync tool keeps in step between devices: the
// names of its bundles, the sync tools' conflict copies of them, and the
// file operations a sync run needs. Every device writes one bundle of its
// own, "<replica>.zbundle" (the replica identity as 32 lowercase hex
// digits), as ".<replica>.zbundle.tmp", flushed, renamed over the old one,
// the folder flushed: a reader sees the old bundle or the new one, never a
// part, and names starting with "." are never read.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/Identity.h"

namespace safesync {

// "<32 hex>.zbundle".
std::string BundleName(const Identity& replica);

// The replica a bundle's name carries: "<32 hex>.zbundle", or a conflict
// copy of one (the 32 hex digits, then "." or " ", anything, and
// ".zbundle" at the end, e.g. "<32 hex>.sync-conflict-20261213-101500-ABCDEFG.zbundle"
// or "<32 hex> (copy 2).zbundle"). Nothing for every other name, names
// starting with "." (temporary files) and upper-case hex. The name only
// says which bundle a file claims to be: the header says who wrote it.
std::optional<Identity> BundleNameReplica(const std::string& name);
// Whether name is a conflict copy (a bundle name other than BundleName).
bool IsConflictCopy(const std::string& name);

// The folder's files, by name (no sub-folders). Every call either does all
// it says or nothing, and says which.
class BundleFolder {
public:
    // A bundle larger than this is not read (damage, or not a bundle).
    static constexpr uint64_t kMaxFileSize = uint64_t{1} << 30;

    virtual ~BundleFolder() = default;
    // The names of the regular files in the folder; false when it cannot be
    // listed (missing, not a folder, no access).
    virtual bool List(std::vector<std::string>& names) = 0;
    // The whole file; false when it is missing, unreadable, or larger than
    // kMaxFileSize.
    virtual bool Read(const std::string& name, std::vector<uint8_t>& bytes) = 0;
    // Takes a file's bytes in order; false stops the write.
    using Sink = std::function<bool(const uint8_t* data, size_t size)>;
    // Replaces (or makes) the file name with what produce puts into its
    // sink: written to "." + name + ".tmp" while produce runs, flushed; then
    // ready is asked (the caller notes what it wrote; false gives up), the
    // file is renamed over name and the folder flushed. False when produce,
    // ready or the folder failed: the old file is then as it was and no
    // temporary file is left.
    virtual bool Write(const std::string& name, const std::function<bool(const Sink&)>& produce,
                       const std::function<bool()>& ready) = 0;
    // The same with bytes that are all there already.
    bool Write(const std::string& name, const std::vector<uint8_t>& bytes);
    // False when the file is still there afterwards.
    virtual bool Remove(const std::string& name) = 0;
};

// A folder of the host's file system.
class DiskBundleFolder : public BundleFolder {
public:
    explicit DiskBundleFolder(std::string hostPath) : path_(std::move(hostPath)) {}
    const std::string& Path() const { return path_; }

    bool List(std::vector<std::string>& names) override;
    bool Read(const std::string& name, std::vector<uint8_t>& bytes) override;
    bool Write(const std::string& name, const std::function<bool(const Sink&)>& produce,
               const std::function<bool()>& ready) override;
    using BundleFolder::Write;
    bool Remove(const std::string& name) override;

private:
    std::string path_;
};

// A folder in memory, for tests: one device's view of the sync folder.
// Failures can be switched on to see that a run writes nothing.
class MemoryBundleFolder : public BundleFolder {
public:
    std::map<std::string, std::vector<uint8_t>> files;
    bool failList = false;
    bool failWrite = false;

    bool List(std::vector<std::string>& names) override;
    bool Read(const std::string& name, std::vector<uint8_t>& bytes) override;
    bool Write(const std::string& name, const std::function<bool(const Sink&)>& produce,
               const std::function<bool()>& ready) override;
    using BundleFolder::Write;
    bool Remove(const std::string& name) override;
};

}  // namespace safesync
