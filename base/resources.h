#pragma once
// The files under assets/, built into the program at their resource ids.

#include <cstdint>
#include <span>

namespace vesk {

inline constexpr int32_t kMusicResource = 100;

// The bytes of a resource, or an empty span when the program has none by that id.
std::span<const uint8_t> find_resource(int32_t id);

// Once the show has read what it needs of them (its start-up decodes the
// pictures and loads the music), the resources' pages go back to the system
// where the program's file holds them: read again, they come from the file.
void release_resource_pages();

}  // namespace vesk
