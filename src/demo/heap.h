// The program's heap. The chunk grid grows it by about 24 KB for every chunk an ant enters,
// and never gives it back; on small pages each fresh page is a fault, which on virtual
// machines that shadow the guest's page tables costs 10-20 us. Huge pages take one fault
// for 512 of them.
#pragma once

// Runs the program again, at once and with the same arguments, with glibc's heap on
// transparent huge pages (GLIBC_TUNABLES glibc.malloc.hugetlb=1), unless the environment
// already says how glibc should use huge pages, the system has them off, or the program
// runs set-user-ID. Call it first thing in main, before any thread or window exists; what
// was printed is flushed first. Returns when there is nothing to do or the restart failed,
// and the program then runs on as it is, its environment unchanged.
void restartWithHugePageHeap(char** argv);
