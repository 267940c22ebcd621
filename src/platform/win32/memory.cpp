/*
 * Asks the C runtime to give unused heap memory back to Windows.
 */
#include "platform/memory.hpp"

#include <malloc.h>

namespace zor::platform {

void release_free_memory() { ::_heapmin(); }

}  // namespace zor::platform
