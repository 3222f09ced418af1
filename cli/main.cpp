// zafora-cli's entry: the process keeps its memory to itself (no core file,
// not dumpable; freed memory is wiped by the linked wiping allocator) before
// anything secret is read.
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "cli/CliError.h"
#include "cli/CliMain.h"
#include "cli/Password.h"
#include "platform/system/ProcessGuard.h"

int main(int argc, char** argv) {
    std::string error;
    if (!platform::ForbidCoreDumps(&error)) {
        std::fprintf(stderr, "zafora-cli: %s\n", error.c_str());
        return cli::kExitDamaged;
    }
    cli::CliEnvironment env;
    env.out = &std::cout;
    env.err = &std::cerr;
    env.readPassword = [](const char* prompt, secure::SecretText& password) {
        return cli::ReadPassword(STDIN_FILENO, prompt, password);
    };
    const int code = cli::RunCli(std::vector<std::string>(argv + 1, argv + argc), env);
    std::cout.flush();
    secure::WipeUnusedStack();
    return code;
}
