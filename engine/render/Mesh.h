#pragma once
// Triangle meshes: CPU vertex data, primitives built in code, and the GPU copy made by the
// renderer on first draw (so meshes exist in runs without a graphics context).

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dz {

struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
};

enum class PrimitiveType : uint8_t { Box, Sphere, Capsule, Cylinder, Cone, Plane, Quad };

// "box", "sphere", ... ; false for an unknown name.
bool ParsePrimitiveType(const std::string& name, PrimitiveType& out);
const char* PrimitiveTypeName(PrimitiveType type);

class Mesh {
public:
    Mesh() = default;
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    std::string name;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices; // triangles, clockwise seen from the front (left-handed)

    // Call after changing vertices or indices: refreshes bounds and the GPU copy.
    void Changed();

    glm::vec3 BoundsMin() const { return boundsMin; }
    glm::vec3 BoundsMax() const { return boundsMax; }
    glm::vec3 BoundsCentre() const { return (boundsMin + boundsMax) * 0.5f; }
    float BoundsRadius() const { return boundsRadius; } // around BoundsCentre
    size_t TriangleCount() const { return indices.size() / 3; }
    // A number no other mesh has had, renewed by every Changed(): caches built from the mesh (the
    // shadow map) compare it, and a new mesh made where a deleted one lived never matches.
    uint32_t Version() const { return version; }

    // Primitives centred on the origin, sized like the usual engine defaults:
    // box 1 m; sphere diameter 1; capsule and cylinder 2 m tall, radius 0.5 (along y);
    // cone 1 m tall, radius 0.5, base at y = -0.5; plane 10 × 10 m facing +y; quad 1 × 1 facing −z.
    static std::shared_ptr<Mesh> Box(glm::vec3 size = glm::vec3(1.0f));
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
    static std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2.0f, int segments = 24,
                                         int rings = 8);
    static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
    static std::shared_ptr<Mesh> Cone(float radius = 0.5f, float height = 1.0f, int segments = 24);
    static std::shared_ptr<Mesh> Plane(float size = 10.0f, int subdivisions = 10);
    static std::shared_ptr<Mesh> Quad(float size = 1.0f);
    // The shared default of each primitive (built once).
    static const std::shared_ptr<Mesh>& Primitive(PrimitiveType type);
    // The same shapes with fewer sides (10 around, spheres 6 rings: a sixth of the triangles),
    // for the parts of composed models, which are many and seen small.
    static const std::shared_ptr<Mesh>& LowPrimitive(PrimitiveType type);

    // Renderer side: binds the vertex array, uploading first if needed. Needs a current context.
    unsigned GpuVertexArray();

private:
    glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
    float boundsRadius = 0;
    bool dirty = true;
    static uint32_t NewVersion();
    uint32_t version = NewVersion();
    unsigned vao = 0, vbo = 0, ibo = 0;
    unsigned generation = 0;
};

} // namespace dz
