#include "base/free_memory.h"

#include <cstdlib>  // which C library this is

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vesk {

void return_free_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace vesk
