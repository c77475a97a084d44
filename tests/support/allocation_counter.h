// Counts the C++ allocations a piece of code makes on the calling thread, for the tests that
// hold frames free of allocation. Linking a program that calls these replaces its global
// operator new and delete (every plain, array and nothrow form).
#pragma once

namespace testalloc {

void Count(bool on);  // starts or stops counting on this thread
long Allocations();   // allocations counted on this thread so far
void Note();          // counts one allocation made by another allocator (e.g. SDL's), if counting

}  // namespace testalloc
