// The program's restart onto a huge-page heap, watched from outside: a probe program asks for
// it under different environments, and its output shows whether it restarted (the line it
// printed before the request shows twice), with which tunables, arguments and process name.
#include "harness.h"
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Whether the system offers transparent huge pages at all; when it does not, the program
// has nothing to gain and must not restart.
bool hugePagesOffered() {
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    return std::getline(mode, modes) && modes.find("[never]") == std::string::npos;
}

// The probe's output lines, run under `env` with the given settings.
std::vector<std::string> runProbe(const std::string& envSettings) {
    const std::string cmd = "env " + envSettings + " " + buildDir() + "/tests/heap_probe 'a b' '' c";
    FILE* p = popen(cmd.c_str(), "r");
    EXPECT_NE(p, nullptr) << cmd;
    if (!p) return {};
    std::vector<std::string> lines;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) {
        std::string line = buf;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines.push_back(line);
    }
    EXPECT_EQ(pclose(p), 0) << cmd;
    return lines;
}

struct RestartCase {
    const char* env;      // settings for env(1)
    bool restarts;        // when the system offers huge pages
    const char* tunables; // what the program then runs with
};

} // namespace

TEST(HugePageHeap, RestartsOnceWithTheTunableAddedUnlessTheEnvironmentChoseAlready) {
    const RestartCase cases[] = {
        {"-u GLIBC_TUNABLES", true, "glibc.malloc.hugetlb=1"},
        {"GLIBC_TUNABLES=glibc.malloc.check=0", true, "glibc.malloc.check=0:glibc.malloc.hugetlb=1"},
        {"GLIBC_TUNABLES=glibc.malloc.hugetlb=0", false, "glibc.malloc.hugetlb=0"},
        {"GLIBC_TUNABLES=glibc.malloc.hugetlb=1", false, "glibc.malloc.hugetlb=1"},
    };
    const bool offered = hugePagesOffered();
    for (const RestartCase& c : cases) {
        SCOPED_TRACE(c.env);
        const bool restarts = c.restarts && offered;
        const std::string tunables = restarts || std::string(c.env).find('=') != std::string::npos ? c.tunables : "(none)";
        std::vector<std::string> expected(restarts ? 2 : 1, "before");
        expected.push_back("tunables=" + tunables);
        for (const char* arg : {"[a b]", "[]", "[c]"}) expected.push_back(std::string("arg=") + arg);
        expected.push_back("name=heap_probe"); // as listed by ps and top
        EXPECT_EQ(runProbe(c.env), expected);
    }
}
