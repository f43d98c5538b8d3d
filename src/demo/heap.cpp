// Owns the program's restart onto a huge-page heap (see heap.h). glibc reads its tunables
// only when a process starts, so the setting takes a new image of the same program.
#include "heap.h"
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#if defined(__linux__) && defined(__GLIBC__)
#include <sys/auxv.h>
#include <unistd.h>
#endif

std::string hugePageTunables(const char* given, const std::string& hugePageModes, bool raisedPrivileges,
                             bool startedByLoader) {
    static const char setting[] = "glibc.malloc.hugetlb";
    const std::string tunables = given ? given : "";
    if (tunables.find(setting) != std::string::npos) return "";
    if (raisedPrivileges || startedByLoader) return "";
    if (hugePageModes.empty() || hugePageModes.find("[never]") != std::string::npos) return "";
    const std::string wanted = std::string(setting) + "=1";
    return tunables.empty() ? wanted : tunables + ":" + wanted;
}

void restartWithHugePageHeap(char** argv) {
#if defined(__linux__) && defined(__GLIBC__)
    const char* given = std::getenv("GLIBC_TUNABLES");
    const std::string before = given ? given : "";
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    if (!std::getline(mode, modes)) modes.clear();
    // AT_BASE is 0 when no loader was mapped for the program: it was started by naming the
    // loader, whose file /proc/self/exe then is, or it is linked statically (and stays as it is).
    const std::string tunables =
        hugePageTunables(given, modes, getauxval(AT_SECURE) != 0, getauxval(AT_BASE) == 0);
    if (tunables.empty()) return;

    // The program's own file by its real name, which also names the new process (a restart
    // through /proc/self/exe would be listed as "exe"); a name cut short by the buffer is
    // not run.
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self);
    if (length <= 0 || length >= (ssize_t)sizeof self) return;
    self[length] = 0;
    if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0) return;
    std::cout.flush();
    std::fflush(nullptr);
    execv(self, argv);
    if (given) setenv("GLIBC_TUNABLES", before.c_str(), 1);
    else unsetenv("GLIBC_TUNABLES");
#else
    (void)argv;
#endif
}
