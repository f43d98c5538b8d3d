// Owns the demo's single random sequence (see random.h).
#include "random.h"

unsigned long randomState = 1;

int randomInt() {
    randomState = randomState * 1103515245 + 12345;
    return (int)((unsigned)(randomState / 65536) % 32768);
}
