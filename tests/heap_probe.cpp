// A program that asks for its restart onto a huge-page heap: prints a line before the request
// (left in the stdio buffer, so a restart that does not flush loses it), then the tunables and
// the arguments and the process name it runs with.
#include "heap.h"
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    std::printf("before\n");
    restartWithHugePageHeap(argv);
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::printf("tunables=%s\n", tunables ? tunables : "(none)");
    for (int i = 1; i < argc; i++) std::printf("arg=[%s]\n", argv[i]);
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    std::printf("name=%s\n", name.c_str());
    return 0;
}
