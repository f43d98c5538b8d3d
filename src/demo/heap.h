// The program's heap. The chunk grid grows it by about 20 KB for every chunk an ant enters,
// and never gives it back; on small pages each fresh page is a fault, which on virtual
// machines that shadow the guest's page tables costs 10-20 us. Huge pages take one fault
// for 512 of them.
#pragma once
#include <string>

// Runs the program again, at once and with the same arguments, with glibc's heap on
// transparent huge pages (GLIBC_TUNABLES glibc.malloc.hugetlb=1), when hugePageTunables says
// so. Call it first thing in main, before any thread or window exists; what was printed is
// flushed first. Returns when there is nothing to do or the restart failed, and the program
// then runs on as it is, its environment unchanged. After a restart the setting is in the
// environment, so programs the program starts inherit it.
void restartWithHugePageHeap(char** argv);

// The GLIBC_TUNABLES value to restart with, given the current one (nullptr when unset), the
// system's huge-page modes (the line of /sys/kernel/mm/transparent_hugepage/enabled, "" when
// unreadable), whether the program runs with raised privileges (set-user-ID, set-group-ID or
// file capabilities: glibc then ignores tunables) and whether it was started by naming the
// dynamic loader (a restart would start the loader alone). "" when no restart is due: the
// environment already names glibc.malloc.hugetlb (the user's choice, or this restart's),
// huge pages are off, or one of the two holds.
std::string hugePageTunables(const char* given, const std::string& hugePageModes, bool raisedPrivileges,
                             bool startedByLoader);
