#pragma once
// Polygon flags and areas of our navigation meshes.

namespace dz {

constexpr unsigned short kNavFlagWalk = 1; // every walkable polygon; the query filter needs one set
constexpr unsigned char kNavAreaGround = 0;

} // namespace dz
