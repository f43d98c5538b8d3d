// The program's restart onto a huge-page heap: when it is due, and, watched from outside, what
// a probe program that asks for it does under different environments (the line it printed
// before the request shows twice when it restarted), with which tunables, arguments and name.
#include "harness.h"
#include "heap.h"
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Whether the system offers transparent huge pages at all; when it does not, the program
// has nothing to gain and must not restart.
bool hugePagesOffered() {
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    return std::getline(mode, modes) && modes.find("[never]") == std::string::npos;
}

// The output lines of `program` run under `env` with the given settings and arguments.
std::vector<std::string> runUnderEnv(const std::string& envSettings, const std::string& program, const std::string& args) {
    const std::string cmd = "env " + envSettings + " " + program + " " + args;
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

// What the probe prints: "before" once, or twice after a restart, then what it runs with.
std::vector<std::string> probeOutput(bool restarted, const std::string& tunables, const std::vector<std::string>& args,
                                     const std::string& name) {
    std::vector<std::string> lines(restarted ? 2 : 1, "before");
    lines.push_back("tunables=" + tunables);
    for (const std::string& arg : args) lines.push_back("arg=[" + arg + "]");
    lines.push_back("name=" + name);
    return lines;
}

} // namespace

TEST(HugePageHeap, ARestartIsDueOnlyWhenTheEnvironmentHasNotChosenAndItCanWork) {
    struct Case {
        const char* given;
        const char* modes;
        bool raised, byLoader;
        const char* expected;
    } cases[] = {
        {nullptr, "always [madvise] never", false, false, "glibc.malloc.hugetlb=1"},
        {nullptr, "[always] madvise never", false, false, "glibc.malloc.hugetlb=1"},
        {"", "always [madvise] never", false, false, "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.check=0", "always [madvise] never", false, false, "glibc.malloc.check=0:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", "always [madvise] never", false, false, ""}, // the user's choice
        {"glibc.malloc.check=0:glibc.malloc.hugetlb=1", "always [madvise] never", false, false, ""}, // restarted
        {nullptr, "always madvise [never]", false, false, ""},                    // huge pages off
        {nullptr, "", false, false, ""},                                          // no such system setting
        {nullptr, "always [madvise] never", true, false, ""},                     // tunables ignored
        {nullptr, "always [madvise] never", false, true, ""},                     // the loader would run alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.given ? c.given : "(unset)") + " / " + c.modes + (c.raised ? " / raised" : "") +
                     (c.byLoader ? " / by the loader" : ""));
        EXPECT_EQ(hugePageTunables(c.given, c.modes, c.raised, c.byLoader), c.expected);
    }
}

TEST(HugePageHeap, RestartsOnceWithTheTunableAddedUnlessTheEnvironmentChoseAlready) {
    struct Case {
        const char* env;      // settings for env(1)
        bool restarts;        // when the system offers huge pages
        const char* tunables; // what the program then runs with
    } cases[] = {
        {"-u GLIBC_TUNABLES", true, "glibc.malloc.hugetlb=1"},
        {"GLIBC_TUNABLES=glibc.malloc.check=0", true, "glibc.malloc.check=0:glibc.malloc.hugetlb=1"},
        {"GLIBC_TUNABLES=glibc.malloc.hugetlb=0", false, "glibc.malloc.hugetlb=0"},
    };
    const bool offered = hugePagesOffered();
    const std::string probe = buildDir() + "/tests/heap_probe";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        const bool restarts = c.restarts && offered;
        const std::string tunables = restarts || std::string(c.env).find('=') != std::string::npos ? c.tunables : "(none)";
        // ps and top list the restarted program under its own name
        EXPECT_EQ(runUnderEnv(c.env, probe, "'a b' '' c"), probeOutput(restarts, tunables, {"a b", "", "c"}, "heap_probe"));
    }
    // Started by naming the loader: a restart would run the loader with the program's arguments.
    const std::string loader = "/lib64/ld-linux-x86-64.so.2";
    if (access(loader.c_str(), X_OK) == 0) {
        EXPECT_EQ(runUnderEnv("-u GLIBC_TUNABLES", loader + " " + probe, "x"), probeOutput(false, "(none)", {"x"}, "ld-linux-x86-64"));
    }
}

// A restart that cannot run the program's file (here deleted under it) leaves the program
// running as it was, its environment as it found it.
TEST(HugePageHeap, AFailedRestartRunsOnWithTheEnvironmentItFound) {
    const struct Case {
        const char* env;
        const char* tunables;
    } cases[] = {{"-u GLIBC_TUNABLES", "(none)"}, {"GLIBC_TUNABLES=glibc.malloc.check=0", "glibc.malloc.check=0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        const std::string copy = writeTempFile("heap_probe_copy", ""); // a fresh copy each time: the probe deletes it
        {
            std::ifstream from(buildDir() + "/tests/heap_probe", std::ios::binary);
            std::ofstream to(copy, std::ios::binary | std::ios::trunc);
            to << from.rdbuf();
        }
        ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
        const std::string name = copy.substr(copy.rfind('/') + 1).substr(0, 15); // the kernel keeps 15 bytes
        EXPECT_EQ(runUnderEnv(c.env, copy, "--delete-self"), probeOutput(false, c.tunables, {"--delete-self"}, name));
    }
}
