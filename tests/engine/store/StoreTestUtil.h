/*
 * Makes a uniquely named temporary folder, reads and writes raw files in it by name, and deletes
 * the whole tree when destroyed.
 */
#pragma once
// A scratch folder per test, removed afterwards, so no test touches the player's own progress.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace dz::test {

class ScratchFolder {
public:
    ScratchFolder() {
        // mkdtemp replaces the X characters in place, so the buffer must be writable and holds the
        // final path afterwards.
        std::string tmpl = (std::filesystem::temp_directory_path() / "dz-store-XXXXXX").string();
        char* made = mkdtemp(tmpl.data());
        EXPECT_NE(made, nullptr);
        path = tmpl;
    }
    ~ScratchFolder() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string File(const std::string& name) const { return path + "/" + name; }
    bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // A missing file also reads as an empty string; use Exists to tell them apart.
    std::string Read(const std::string& name) const {
        std::ifstream in(File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string path;
};

} // namespace dz::test
