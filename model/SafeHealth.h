// What the program tells the user about a safe that cannot be opened, or
// that opened with parts it cannot read.
#pragma once

#include <cstdint>

// Why the last SafeDatabase::Open or CheckPassword failed.
enum class SafeFailure {
    kNone,
    kWrongPassword,  // the password does not open the safe
    kDamaged,        // the files cannot have been written by the program
                     // (also: a refused password whose key fields are damaged)
    kMissingFiles,   // the index is there, the data file is not
    kInUse,          // another program holds the safe
    kNoMemory,       // not enough memory to open or unlock it
    kOther,          // any other failure (a read error, a file that cannot be opened)
};

// What the engine's check after the unlock and the model's loading found.
struct SafeDamage {
    uint32_t problems = 0;          // the engine's kArkProblem* bits
    int32_t liveRecords = 0;        // records in the safe (engine's count, else the model's)
    int32_t unreadableRecords = 0;  // the engine cannot read them whole
    int64_t unreadableBytes = 0;
    int32_t unshownRecords = 0;  // the model read them but cannot show them (they do
                                 // not parse, belong to no folder or are of an unknown kind)
    int64_t unshownBytes = 0;
    bool readOnly = false;  // the engine refuses every write

    // Records that are not shown, whichever side found them.
    int32_t LostRecords() const {
        return unreadableRecords > unshownRecords ? unreadableRecords : unshownRecords;
    }
    int64_t LostBytes() const {
        return unreadableBytes > unshownBytes ? unreadableBytes : unshownBytes;
    }
    bool Any() const { return problems != 0 || LostRecords() > 0 || readOnly; }
};
