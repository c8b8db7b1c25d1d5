#pragma once
// What the processor offers beyond the baseline, for the fast paths that pick
// their variant once at start-up.

namespace vesk {

bool processor_has_avx2();

}  // namespace vesk
