#pragma once
// Writing images (screenshots, test failures).

#include <cstdint>
#include <string>
#include <vector>

namespace dz {

// RGBA8 pixels, top row first. Logs and returns false on failure.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

} // namespace dz
