// What the user is told when the safe cannot be opened or unlocked, when it
// opened with parts that cannot be read, and when a change is refused
// because the safe is read-only.
#pragma once

#include <initializer_list>
#include <string>

#include "model/SafeHealth.h"
#include "platform/Types.h"

class SafeDatabase;

// The text key for a failed open or unlock (a wrong password included).
const char* FailureTextKey(SafeFailure failure);

// Once per run, when the check after the unlock or the loading found a
// problem: one message that says how much could not be read. A read-only
// safe is offered the repair (which needs the password just typed); a safe
// with a journal set aside or records the model cannot show stays writable.
void TellDamage(HWND owner, SafeDatabase* safe, const char16_t* password);

// True (after telling the user why) when the safe is read-only and a change
// must not be started.
bool RefuseWhileReadOnly(HWND owner, const SafeDatabase* safe);

// text with %1, %2, ... replaced by the arguments.
std::u16string FormatText(std::u16string text, std::initializer_list<std::u16string> arguments);
