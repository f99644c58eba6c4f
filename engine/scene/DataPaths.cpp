/*
 * Finds the folders that hold the game's data and its generated files, and turns relative paths
 * into full ones and back. Both roots are worked out on first use and kept in function statics, so
 * a later change of the environment or working folder has no effect. When no folder can be found,
 * a fallback path is returned instead of an error.
 */
#include "engine/scene/DataPaths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace dz {
namespace fs = std::filesystem;

namespace {

std::string FindRootFrom(fs::path dir) {
    std::error_code ec;
    for (int i = 0; i < 12 && !dir.empty(); ++i) {
        if (fs::exists(dir / "data" / "scenes.json", ec))
            return dir.string();
        // The parent of "/" is "/" itself, so without this stop the search would repeat there
        // until its 12 tries ran out.
        if (dir == dir.parent_path())
            break;
        dir = dir.parent_path();
    }
    return {};
}

} // namespace

const std::string& DataRoot() {
    static const std::string root = [] {
        if (const char* env = std::getenv("DROPZONE_ROOT"); env && *env)
            return std::string(env);
        std::error_code ec;
        std::string r = FindRootFrom(fs::current_path(ec));
        if (r.empty())
            r = FindRootFrom(fs::read_symlink("/proc/self/exe", ec).parent_path());
        return r.empty() ? std::string(".") : r;
    }();
    return root;
}

std::string DataPath(const std::string& relative) {
    fs::path p(relative);
    if (p.is_absolute())
        return relative;
    return (fs::path(DataRoot()) / p).lexically_normal().string();
}

std::string RelativeToRoot(const std::string& path) {
    fs::path p(path);
    if (!p.is_absolute())
        return path;
    std::error_code ec;
    fs::path rel = fs::relative(p, fs::path(DataRoot()), ec);
    // A path outside the root would begin with "..", so only its file name is given.
    if (ec || rel.empty() || rel.begin()->string() == "..")
        return p.filename().string();
    return rel.string();
}

const std::string& GeneratedRoot() {
    static const std::string root = [] {
        if (const char* env = std::getenv("DROPZONE_GENERATED"); env && *env)
            return std::string(env);
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        return ec ? std::string("generated") : (exe.parent_path().parent_path() / "generated").string();
    }();
    return root;
}

std::string DataOrGeneratedPath(const std::string& relative) {
    const std::string data = DataPath(relative);
    if (fs::path(relative).is_absolute())
        return data;
    std::error_code ec;
    if (fs::exists(data, ec))
        return data;
    const fs::path generated = (fs::path(GeneratedRoot()) / relative).lexically_normal();
    // When neither folder has the file the data path is returned, so a later error names that one.
    return fs::exists(generated, ec) ? generated.string() : data;
}

} // namespace dz
