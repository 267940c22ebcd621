#include "platform/memory.hpp"

// Any C library header says which C library this is; without one __GLIBC__ is not yet defined.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zor::platform {

void release_free_memory() {
#if defined(__GLIBC__)
  // Also trims the arenas of threads that have ended, which glibc otherwise keeps for reuse.
  ::malloc_trim(0);
#endif
}

}  // namespace zor::platform
