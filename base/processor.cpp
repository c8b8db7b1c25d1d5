/*
 * Asks the processor at run time; architectures other than x86 report false.
 */
#include "base/processor.h"

namespace vesk {

bool processor_has_avx2() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace vesk
