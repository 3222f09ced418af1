// The safe opened for writing, unlocked, with every change of a command in
// one batch: Commit saves them together; a batch that is not committed (a
// refused value, a failed write, an exception) ends the engine object
// without saving its index, so the safe keeps what it held before.
#pragma once

#include <memory>

#include "cli/CliMain.h"
#include "cli/Commands.h"
#include "cli/SafeSession.h"

namespace cli {

class WriteBatch {
public:
    // Opens and unlocks (reading the password and the "-" values); exit 2
    // for a damaged safe, which stays read-only until zafora repairs it.
    WriteBatch(const CliEnvironment& env, const CommandLine& line);
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;
    ~WriteBatch();

    SafeSession& Session() { return *session_; }
    SafeDatabase& Database() { return session_->Database(); }
    FolderList& Folders() { return session_->Folders(); }

    // Exit 2 ("nothing was changed") unless `written` and the batch is saved.
    void Commit(bool written);

private:
    std::unique_ptr<SafeSession> session_;
    bool open_ = false;
};

}  // namespace cli
