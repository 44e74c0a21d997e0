#pragma once
// Hands the heap's free pages back to the system. glibc keeps freed memory for
// later use; what a hidden window's page and surface held (megabytes, freed in
// many small blocks) would otherwise stay counted against the program.
#include <malloc.h>

inline void returnFreedMemory()
{
    malloc_trim(0);
}
