/*
 * Asks glibc to trim its heaps; elsewhere the call does nothing.
 */
#include "platform/kernel/FreedMemory.h"

#include <malloc.h>

namespace ovra {

void returnFreedMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace ovra
