/*
 * Holds one write session from construction to Commit: the constructor unlocks for writing,
 * refuses a read-only safe or one without an engine, then begins the batch. open_ marks a batch
 * that Commit has not ended, which the destructor closes unsaved.
 */
#include "cli/WriteBatch.h"

#include "arkstore/Arkstore.h"
#include "cli/CliError.h"
#include "cli/Unlock.h"

namespace cli {

WriteBatch::WriteBatch(const CliEnvironment& env, const CommandLine& line)
    : session_(OpenUnlocked(SafeSession::Mode::kWrite, env, line)) {
    if (Database().IsReadOnly())
        throw CliError(kExitDamaged,
                       "the safe is damaged and read-only; open it in zafora to repair it first\n" +
                           DescribeDamage(Database().Damage()));
    MArkDatabase* engine = Database().Engine();
    if (!engine)
        throw CliError(kExitDamaged, "the safe is not open");
    Database().BeginBatch();
    open_ = true;
}

WriteBatch::~WriteBatch() {
    // Never committed: the index on disk stays as it was.
    if (open_)
        session_->Close();
}

void WriteBatch::Commit(bool written) {
    // With written false EndBatch is never called, and the session is closed without saving.
    const bool saved = written && Database().EndBatch();
    if (!saved) {
        session_->Close();
        open_ = false;
        throw CliError(kExitDamaged, "the safe could not be written; nothing was changed");
    }
    open_ = false;
    session_->Close();
}

}  // namespace cli
