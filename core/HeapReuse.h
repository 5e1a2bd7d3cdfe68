#pragma once

// Keeps the memory a job frees for the jobs after it. The engine regroups,
// reads and lets go of whole histories over and over; by default the heap
// gives the freed top of each arena back to the system, and the next job
// gets it again page by page, each page costing a fault, which on virtual
// machines costs many times the work done in it. Once set, freed memory
// stays in the process (an explicit malloc_trim still gives it back). Safe
// to call more than once; only the first call counts.
void KeepFreedHeapForReuse();
