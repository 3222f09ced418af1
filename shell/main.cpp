/*
 * Runs ZaforaMain through the platform's startup and hands it the install registry key.
 */
#include "platform/backend/PlatformMain.h"
#include "shell/ZaforaMain.h"

int main(int argc, char** argv) {
    platform::ProgramInfo info;
    info.installKey = u"SOFTWARE\\Apps\\Quorvane Software Zafora";
    return platform::RunPlatformMain(argc, argv, ZaforaMain, info);
}
