// The demo's random numbers: one process-wide sequence of integers 0..32767 with a fixed
// start, so every run makes the same rule and colour choices.
#pragma once

// Generator state, 1 at start-up. Every draw advances it; tests save, set and restore it
// to replay or count draws.
extern unsigned long randomState;

// Next number of the sequence, 0..32767 (the C standard's sample linear congruential
// generator; the C library's own rand() here has a wider range).
int randomInt();
