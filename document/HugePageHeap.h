#pragma once

// Large models touch hundreds of megabytes of fresh heap in many small blocks that a run
// reaches in no particular order. With the C library allocator's transparent huge pages,
// page faults fall some fifty-fold and the run waits less on address translation; the
// allocator reads that setting only from the environment at start-up. So a program calls
// this first thing in main: it starts the same program once more with the setting added,
// and returns only when it did not (the user set the allocator's tunables already, this is
// the restarted program, or the restart failed), in which case the program goes on as is.
void restartWithHugePageHeap(char** argv);
