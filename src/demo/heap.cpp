// Owns the program's restart onto a huge-page heap (see heap.h). glibc reads its tunables
// only when a process starts, so the setting takes a new image of the same program.
#include "heap.h"
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#if defined(__linux__) && defined(__GLIBC__)
#include <sys/auxv.h>
#include <unistd.h>
#endif

void restartWithHugePageHeap(char** argv) {
#if defined(__linux__) && defined(__GLIBC__)
    static const char setting[] = "glibc.malloc.hugetlb";
    const char* given = std::getenv("GLIBC_TUNABLES");
    const std::string tunables = given ? given : "";
    // Set already: by the user, who keeps the choice, or by this restart.
    if (tunables.find(setting) != std::string::npos) return;
    // glibc ignores tunables in set-user-ID programs: a restart would gain nothing.
    if (getauxval(AT_SECURE) != 0) return;
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    if (!std::getline(mode, modes) || modes.find("[never]") != std::string::npos) return;

    const std::string wanted = std::string(setting) + "=1";
    if (setenv("GLIBC_TUNABLES", (tunables.empty() ? wanted : tunables + ":" + wanted).c_str(), 1) != 0) return;
    // The program's own file by its real name, which also names the new process (a restart
    // through /proc/self/exe would be listed as "exe").
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = 0;
        std::cout.flush();
        std::fflush(nullptr);
        execv(self, argv);
    }
    if (given) setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
    else unsetenv("GLIBC_TUNABLES");
#else
    (void)argv;
#endif
}
