/*
 * Builds the primitive shapes in CPU memory and uploads a mesh to OpenGL when its vertex array is
 * asked for. The shape builders append vertices and indices, several of them through AddGrid and
 * AddDisc, and end in Finish, which calls Changed. Changed works out the bounds, takes a new
 * version number and sets the dirty flag; GpuVertexArray uploads while that flag is set and clears
 * it. Code that edits vertices or indices must therefore call Changed before the next draw.
 * Building needs no GL context, but GpuVertexArray needs one current.
 */
#include "engine/render/Mesh.h"

#include "engine/render/Texture.h"

#include <epoxy/gl.h>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

namespace dz {

namespace {
struct Named {
    const char* name;
    PrimitiveType type;
};
// Searched in both directions, by name when parsing and by type when naming, so the order of
// entries carries no meaning here.
constexpr std::array<Named, 7> kNames = {{{"box", PrimitiveType::Box},
                                          {"sphere", PrimitiveType::Sphere},
                                          {"capsule", PrimitiveType::Capsule},
                                          {"cylinder", PrimitiveType::Cylinder},
                                          {"cone", PrimitiveType::Cone},
                                          {"plane", PrimitiveType::Plane},
                                          {"quad", PrimitiveType::Quad}}};

// Adds a grid of (columns+1) × (rows+1) vertices from a surface function, with triangles wound
// clockwise seen from outside for a surface where u runs around +y from +x toward +z and v runs
// from bottom to top.
template <typename F> void AddGrid(Mesh& mesh, int columns, int rows, F&& surface) {
    // Indices start after the vertices already present, so several parts can go into one mesh, as
    // Cylinder does with its side and two discs.
    const auto base = static_cast<uint32_t>(mesh.vertices.size());
    // Both loops include their last value. On a turned shape the columns at u = 0 and u = 1 lie in
    // the same place, yet they need separate vertices because their texture coordinates differ.
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= columns; ++c) {
            const float u = static_cast<float>(c) / static_cast<float>(columns);
            const float v = static_cast<float>(r) / static_cast<float>(rows);
            Vertex vertex{};
            surface(u, v, vertex);
            // Set after the callback, so a uv written by surface is lost. The bottom row (v = 0)
            // gets texture coordinate 1 and the top row gets 0.
            vertex.uv = {u, 1.0f - v};
            mesh.vertices.push_back(vertex);
        }
    }
    const auto stride = static_cast<uint32_t>(columns + 1);
    for (uint32_t r = 0; r < static_cast<uint32_t>(rows); ++r) {
        for (uint32_t c = 0; c < static_cast<uint32_t>(columns); ++c) {
            // Corners of one cell: a and b on this row, d and e above them on the next. With 4
            // columns the stride is 5, so row 1, column 2 of a first grid gives a = 7, b = 8, d =
            // 12, e = 13.
            const uint32_t a = base + r * stride + c, b = a + 1, d = a + stride, e = d + 1;
            mesh.indices.insert(mesh.indices.end(), {a, d, b, b, d, e});
        }
    }
}

// Direction at fraction u (0..1) of a turn around y, from +x toward +z.
glm::vec3 Around(float u) {
    const float a = u * glm::two_pi<float>();
    return {std::cos(a), 0.0f, std::sin(a)};
}

// Appends a flat cap as a fan around a centre vertex. The cap has its own rim vertices, since its
// normal points straight up or down while the side's normals point outward; sharing them would
// smooth the hard edge.
void AddDisc(Mesh& mesh, float radius, float y, bool up, int segments) {
    const auto centre = static_cast<uint32_t>(mesh.vertices.size());
    const glm::vec3 n(0.0f, up ? 1.0f : -1.0f, 0.0f);
    mesh.vertices.push_back({{0.0f, y, 0.0f}, n, {0.5f, 0.5f}});
    for (int s = 0; s <= segments; ++s) {
        const glm::vec3 d = Around(static_cast<float>(s) / static_cast<float>(segments));
        mesh.vertices.push_back({d * radius + glm::vec3(0, y, 0), n, {0.5f + d.x * 0.5f, 0.5f + d.z * 0.5f}});
    }
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
        const uint32_t a = centre + 1 + s, b = a + 1;
        // Seen from below the rim runs the other way round, so the order of a and b swaps to keep
        // both caps clockwise from outside.
        if (up) {
            mesh.indices.insert(mesh.indices.end(), {centre, b, a});
        } else {
            mesh.indices.insert(mesh.indices.end(), {centre, a, b});
        }
    }
}

std::shared_ptr<Mesh> Finish(std::shared_ptr<Mesh> mesh, const char* name) {
    mesh->name = name;
    mesh->Changed();
    return mesh;
}
} // namespace

// The match is exact and case-sensitive. On an unknown name out keeps its old value, so a caller
// can set a default first.
bool ParsePrimitiveType(const std::string& name, PrimitiveType& out) {
    for (const Named& n : kNames) {
        if (name == n.name) {
            out = n.type;
            return true;
        }
    }
    return false;
}

const char* PrimitiveTypeName(PrimitiveType type) {
    for (const Named& n : kNames) {
        if (n.type == type) {
            return n.name;
        }
    }
    // A value outside the table reads as "box", so the result is never null.
    return "box";
}

Mesh::~Mesh() {
    // The generation goes along with the names because they mean something only in the context
    // that made them.
    gpu::DeleteBuffersLater(vao, vbo, ibo, generation);
}

// One atomic counter serves all meshes, so two meshes do not get the same version, short of the
// 32-bit count wrapping round. The first value handed out is 1.
uint32_t Mesh::NewVersion() {
    static std::atomic<uint32_t> last{0};
    return ++last;
}

void Mesh::Changed() {
    dirty = true;
    version = NewVersion();
    // An empty mesh gets zero bounds, as vertices[0] below would not exist. It is still marked
    // dirty, so old GPU data is replaced.
    if (vertices.empty()) {
        boundsMin = boundsMax = glm::vec3(0.0f);
        boundsRadius = 0;
        return;
    }
    boundsMin = boundsMax = vertices[0].position;
    for (const Vertex& v : vertices) {
        boundsMin = glm::min(boundsMin, v.position);
        boundsMax = glm::max(boundsMax, v.position);
    }
    // Read only after the min and max are final. The radius is the distance to the farthest
    // vertex, which can be tighter than half the box diagonal: a sphere of radius 0.5 centred on
    // the origin gives 0.5, not 0.87.
    const glm::vec3 centre = BoundsCentre();
    float r2 = 0;
    for (const Vertex& v : vertices) {
        const glm::vec3 d = v.position - centre;
        r2 = std::max(r2, glm::dot(d, d));
    }
    boundsRadius = std::sqrt(r2);
}

std::shared_ptr<Mesh> Mesh::Box(glm::vec3 size) {
    auto mesh = std::make_shared<Mesh>();
    const glm::vec3 h = size * 0.5f;
    // Each face: normal, and two in-face axes (right, up) as seen from outside.
    const std::array<std::array<glm::vec3, 3>, 6> faces = {{
        {{{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}},  // front (toward −z)
        {{{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}},  // back
        {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},   // right
        {{{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}}, // left
        {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}},   // top
        {{{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}}, // bottom
    }};
    for (const auto& f : faces) {
        const auto base = static_cast<uint32_t>(mesh->vertices.size());
        const glm::vec3 n = f[0], r = f[1], u = f[2];
        const std::array<glm::vec2, 4> corners = {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
        for (const glm::vec2& c : corners) {
            // With the normal and both axes at unit length, each component of the sum is -1 or 1,
            // and multiplying by h puts the corner on the box. For size (2, 4, 6) the front face's
            // top-right corner is (1, 1, -1) * (1, 2, 3) = (1, 2, -3).
            const glm::vec3 p = (n + r * c.x + u * c.y) * h;
            mesh->vertices.push_back({p, n, {(c.x + 1) * 0.5f, (1 - c.y) * 0.5f}});
        }
        // Clockwise seen from outside in a left-handed frame: bottom-left, top-left, top-right.
        mesh->indices.insert(mesh->indices.end(), {base, base + 3, base + 2, base, base + 2, base + 1});
    }
    return Finish(mesh, "box");
}

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments, int rings) {
    auto mesh = std::make_shared<Mesh>();
    // Fewer than 3 segments or 2 rings would enclose no volume, so smaller values are raised.
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    AddGrid(*mesh, segments, rings, [&](float u, float v, Vertex& out) {
        const float polar = (1.0f - v) * glm::pi<float>(); // 0 at the top
        const glm::vec3 d = Around(u) * std::sin(polar) + glm::vec3(0, std::cos(polar), 0);
        out.position = d * radius;
        out.normal = d;
    });
    return Finish(mesh, "sphere");
}

std::shared_ptr<Mesh> Mesh::Capsule(float radius, float height, int segments, int rings) {
    auto mesh = std::make_shared<Mesh>();
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    // The height includes both caps: height 2 with radius 0.5 moves each hemisphere 0.5 from the
    // middle. A height below twice the radius gives a plain sphere.
    const float half = std::max(height * 0.5f - radius, 0.0f);
    // The equator is stored twice, once per hemisphere, and the extra band of cells between the
    // two rows forms the straight side. With rings = 3 there are 7 bands: rows 0 to 3 are the
    // bottom, 4 to 7 the top, and rows 3 and 4 are both equators.
    const int total = rings * 2 + 1;
    AddGrid(*mesh, segments, total, [&](float u, float v, Vertex& out) {
        // AddGrid passes only the fraction, so the row is recovered by rounding; truncating could
        // land one row short after the float division.
        const int row = static_cast<int>(std::lround(v * static_cast<float>(total)));
        // Rows 0..rings: bottom hemisphere; rings+1..total: top hemisphere.
        const bool top = row > rings;
        const int local = top ? row - rings - 1 : row;
        const float t = static_cast<float>(local) / static_cast<float>(rings);
        const float polar =
            top ? (1.0f - t) * glm::half_pi<float>() : glm::pi<float>() - t * glm::half_pi<float>();
        const glm::vec3 d = Around(u) * std::sin(polar) + glm::vec3(0, std::cos(polar), 0);
        out.position = d * radius + glm::vec3(0, top ? half : -half, 0);
        out.normal = d;
    });
    return Finish(mesh, "capsule");
}

std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
    auto mesh = std::make_shared<Mesh>();
    segments = std::max(segments, 3);
    const float h = height * 0.5f;
    AddGrid(*mesh, segments, 1, [&](float u, float v, Vertex& out) {
        const glm::vec3 d = Around(u);
        out.position = d * radius + glm::vec3(0, -h + v * height, 0);
        out.normal = d;
    });
    AddDisc(*mesh, radius, h, true, segments);
    AddDisc(*mesh, radius, -h, false, segments);
    return Finish(mesh, "cylinder");
}

std::shared_ptr<Mesh> Mesh::Cone(float radius, float height, int segments) {
    auto mesh = std::make_shared<Mesh>();
    segments = std::max(segments, 3);
    const float h = height * 0.5f;
    // The side normal leans up by radius / height, which makes it perpendicular to the slanted
    // edge: for radius 0.5 and height 1 it is (1, 0.5) outward and up before normalising. The
    // lower limit on height avoids a division by zero.
    const float slope = radius / std::max(height, 1e-6f);
    AddGrid(*mesh, segments, 1, [&](float u, float v, Vertex& out) {
        const glm::vec3 d = Around(u);
        out.position = d * (radius * (1.0f - v)) + glm::vec3(0, -h + v * height, 0);
        out.normal = glm::normalize(d + glm::vec3(0, slope, 0));
    });
    AddDisc(*mesh, radius, -h, false, segments);
    return Finish(mesh, "cone");
}

std::shared_ptr<Mesh> Mesh::Plane(float size, int subdivisions) {
    auto mesh = std::make_shared<Mesh>();
    subdivisions = std::max(subdivisions, 1);
    const auto n = static_cast<uint32_t>(subdivisions);
    for (uint32_t r = 0; r <= n; ++r) {
        for (uint32_t c = 0; c <= n; ++c) {
            const float u = static_cast<float>(c) / static_cast<float>(n);
            const float v = static_cast<float>(r) / static_cast<float>(n);
            mesh->vertices.push_back(
                {{(u - 0.5f) * size, 0.0f, (v - 0.5f) * size}, {0, 1, 0}, {u, 1.0f - v}});
        }
    }
    for (uint32_t r = 0; r < n; ++r) {
        for (uint32_t c = 0; c < n; ++c) {
            // Rows advance toward +z here, so a, d, e, b run clockwise seen from above in the
            // left-handed frame.
            const uint32_t a = r * (n + 1) + c, b = a + 1, d = a + n + 1, e = d + 1;
            mesh->indices.insert(mesh->indices.end(), {a, d, e, a, e, b});
        }
    }
    return Finish(mesh, "plane");
}

std::shared_ptr<Mesh> Mesh::Quad(float size) {
    auto mesh = std::make_shared<Mesh>();
    const float h = size * 0.5f;
    const glm::vec3 n(0, 0, -1);
    mesh->vertices = {
        {{-h, -h, 0}, n, {0, 1}}, {{h, -h, 0}, n, {1, 1}}, {{h, h, 0}, n, {1, 0}}, {{-h, h, 0}, n, {0, 0}}};
    // Same corner order and winding as a box face; the quad is visible from the -z side.
    mesh->indices = {0, 3, 2, 0, 2, 1};
    return Finish(mesh, "quad");
}

const std::shared_ptr<Mesh>& Mesh::Primitive(PrimitiveType type) {
    // Indexed by the enum's numeric value, so the order here must follow PrimitiveType. The meshes
    // are built once, on first call, and shared, so editing one changes it for all its users.
    static const std::array<std::shared_ptr<Mesh>, 7> shared = {Box(),  Sphere(), Capsule(), Cylinder(),
                                                                Cone(), Plane(),  Quad()};
    return shared[static_cast<size_t>(type)];
}

const std::shared_ptr<Mesh>& Mesh::LowPrimitive(PrimitiveType type) {
    // Same sizes as the default shapes are not enforced here; the order must again match
    // PrimitiveType, and only the round shapes pass reduced segment and ring counts.
    static const std::array<std::shared_ptr<Mesh>, 7> shared = {Box(),
                                                                Sphere(0.5f, 10, 6),
                                                                Capsule(0.5f, 2.0f, 10, 3),
                                                                Cylinder(0.5f, 2.0f, 10),
                                                                Cone(0.5f, 1.0f, 10),
                                                                Plane(),
                                                                Quad()};
    return shared[static_cast<size_t>(type)];
}

unsigned Mesh::GpuVertexArray() {
    const unsigned current = gpu::CurrentGeneration();
    // The names belong to an earlier context generation, so they are forgotten rather than
    // deleted, and dirty forces a full upload into the new buffers.
    if (vao != 0 && generation != current) {
        vao = vbo = ibo = 0;
        dirty = true;
    }
    if (vao == 0) {
        generation = current;
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &ibo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glEnableVertexAttribArray(0);
        // The byte offsets 0, 12 and 24 rely on Vertex holding position, normal and uv in that
        // order as packed floats.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(24));
        // Bound while the vertex array is bound, which records the index buffer in it.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    } else {
        glBindVertexArray(vao);
    }
    if (dirty) {
        gpu::CountUpload();
        // The array buffer binding is not part of the vertex array and must be set again; the
        // index buffer came back with glBindVertexArray. The vertex array stays bound on return.
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                     vertices.data(), GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        dirty = false;
    }
    return vao;
}

} // namespace dz
