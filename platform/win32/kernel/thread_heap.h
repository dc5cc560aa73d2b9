// platform/win32/kernel/thread_heap.h
//
// The calling thread's share of the C library's heap, made ready ahead of a burst of small
// allocations. Nothing here allocates for the caller or changes how memory is handed out.
#pragma once

#include <cstddef>

namespace glimmora {

// Makes the calling thread's heap writable for at least bytes more at once, without touching
// or keeping the memory: the C library grows a thread's own heap by changing its protection
// just as far as each allocation needs, a page at a time, and in a process of two threads each
// such change is a system call that also stops the other processor to flush its address cache.
// A worker about to make thousands of small objects (a search's items) reserves first. Under
// another allocator (the sanitizers') it only allocates and frees.
void ReserveThreadHeap(std::size_t bytes);

} // namespace glimmora
