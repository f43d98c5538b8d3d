// A program that asks for its restart onto a huge-page heap: prints a line before the request
// (left in the stdio buffer, so a restart that does not flush loses it), then the tunables, the
// arguments and the process name it runs with. Given "--delete-self" first, it deletes its own
// file before asking, so that the restart fails.
#include "heap.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    std::printf("before\n");
    if (argc > 1 && std::strcmp(argv[1], "--delete-self") == 0) {
        char self[4096];
        ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0 || unlink((self[length] = 0, self)) != 0) return 2;
    }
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
