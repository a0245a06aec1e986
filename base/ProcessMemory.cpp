#include "ProcessMemory.h"

// Any C library header says which C library this is.
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/prctl.h>

namespace quillet {

void keepLargeBlocksMapped() {
#ifdef __GLIBC__
    // Below a frame of the smallest recording that matters, above the blocks
    // that come and go with every packet and sample. Set by hand, the
    // threshold also stays where it is.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
    // Inherited by the threads to come (and by child processes).
    prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
}

void returnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace quillet
