// How a command ends early: the exit code and the message for standard
// error. Every command reports failures by throwing one; the entry catches
// it, prints the message and returns the code.
#pragma once

#include <stdexcept>
#include <string>

namespace cli {

enum ExitCode : int {
    kExitDone = 0,
    kExitWrongPassword = 1,
    kExitDamaged = 2,  // damaged or unreadable (also: no safe at all)
    kExitInUse = 3,
    kExitFindings = 10,  // health found something that needs attention
    kExitUsage = 64,
    kExitBadInput = 65,
    kExitOutput = 74,  // the output (standard output or an export file) cannot be written
};

class CliError : public std::runtime_error {
public:
    CliError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};

// A malformed input file: "FILE:LINE: reason".
inline CliError BadInput(const std::string& file, size_t line, const std::string& reason) {
    return CliError(kExitBadInput, file + ":" + std::to_string(line) + ": " + reason);
}

}  // namespace cli
