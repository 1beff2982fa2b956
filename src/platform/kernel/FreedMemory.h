#pragma once
// Gives the memory the allocator keeps after it was freed (the free parts of the heap and of
// every thread's arena) back to the system, so that a window that built and dropped a large
// page does not stay that large. Any thread; takes a moment on a large heap.
namespace ovra {

void returnFreedMemory();

} // namespace ovra
