// Where `export -o FILE` writes: a new private file that takes FILE's place
// whole, never whatever happens to stand at FILE.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Writes `text` into a new file beside `path` (created exclusively, mode
// 0600), flushes it and renames it over `path`: an earlier reader of an old
// file at `path` keeps the old bytes, and nobody ever sees a part. Refused
// with exit 74, before anything is written: a `path` that stands for
// something other than a regular file (a named pipe, with the advice to use
// `-o -`; a device, a folder, a symbolic link) and a `path` that is one of
// `keep` (compared by device and inode, so any spelling of the name is
// caught). Exit 74 also for a missing folder and a failed write; the new
// file is removed then and `path` is left as it was.
void ReplaceFile(const std::string& path, std::string_view text,
                 const std::vector<std::string>& keep);
// The refusals of ReplaceFile alone, for checking before the work is done.
void CheckOutputTarget(const std::string& path, const std::vector<std::string>& keep);

// Writes all of `data` to fd; false (errno set) when a write fails.
bool WriteAll(int fd, std::string_view data);

}  // namespace cli
