// platform/win32/kernel/thread_heap.h
//
// Memory made ready ahead of a burst of use: the calling thread's share of the C library's
// heap before thousands of small allocations, and pages about to be filled. Nothing here
// allocates for the caller or changes how memory is handed out.
#pragma once

#include <cstddef>

namespace glimmora {

// Makes the calling thread's heap writable for at least bytes more at once, without touching
// or keeping the memory: the C library grows a thread's own heap by changing its protection
// just as far as each allocation needs, a page at a time, and in a process of two threads each
// such change is a system call that also stops the other processor to flush its address cache.
// A worker about to make thousands of small objects (a search's items) reserves first. Under
// another allocator (the sanitizers') it only allocates and frees.
// The next resident bytes of the heap are also made resident, in one system call, as far as
// the heap is writable (bytes may be 0 after an earlier reserve): a caller that knows how much
// it is about to allocate (a search that knows how many records it reads) gives that, and its
// allocations then meet no page not yet there.
// A page first touched costs a fault each, in a virtual machine tens of times what making
// the page resident with others costs; what is made resident and not used stays resident
// until the thread's heap gives it back.
void ReserveThreadHeap(std::size_t bytes, std::size_t resident = 0);

// Makes the whole pages within the bytes from start resident and writable at once, as a
// caller about to fill a large new block (a table of a hundred thousand entries) would make
// them by writing, one fault a page. Contents are unchanged. Does nothing where the system
// cannot (an older kernel, memory not writable).
void MakeResident(void* start, std::size_t bytes);

} // namespace glimmora
