#pragma once
// Memory freed in bulk (a tape's engine, a second show) goes back to the
// system: the C library keeps freed pages for later use unless asked.

namespace vesk {

void return_free_memory();

}  // namespace vesk
