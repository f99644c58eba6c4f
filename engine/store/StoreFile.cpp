/*
 * Picks the progress folder, creates it, judges what kind of file sits at a path and renames a bad
 * one out of the way. LookAt only reads: it goes by the first 16 bytes, so a file can be
 * classified before a database library opens it. MoveAside takes the main file first and its
 * companions after it, and relies on renames that fail when the target name is taken. The
 * functions share no state; failures come back as a return value plus a text.
 */
#include "engine/store/StoreFile.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace dz::storefile {
namespace {

std::string EnvOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// HOME comes before the password database, so a process started with another HOME keeps its data
// there.
std::string HomeFolder() {
    std::string home = EnvOrEmpty("HOME");
    if (!home.empty()) {
        return home;
    }
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        return pw->pw_dir;
    }
    return {};
}

// Renames without ever replacing an existing file. Returns 0 or an errno value.
int RenameNoReplace(const std::string& from, const std::string& to) {
    // The check for an existing target and the rename are one step here, so a file that another
    // process creates in between is not overwritten.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    int err = errno;
    if (err != EINVAL && err != ENOSYS) {
        return err;
    }
    // The file system cannot rename exclusively: a hard link fails on an existing name instead.
    if (link(from.c_str(), to.c_str()) != 0) {
        return errno;
    }
    unlink(from.c_str());
    return 0;
}

} // namespace

std::string DefaultDataDir() {
    std::string dir = EnvOrEmpty("DROPZONE_DATA_DIR");
    if (!dir.empty()) {
        return dir;
    }
    std::string xdg = EnvOrEmpty("XDG_DATA_HOME");
    if (!xdg.empty() && xdg.front() == '/') {
        return xdg + "/dropzone";
    }
    std::string home = HomeFolder();
    if (home.empty()) {
        return {};
    }
    return home + "/.local/share/dropzone";
}

bool EnsureFolder(const std::string& folder, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    // A check that itself fails also yields false, and is reported with the same text.
    if (!std::filesystem::is_directory(folder, ec)) {
        error = "not a folder";
        return false;
    }
    return true;
}

bool FileExists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link counts as existing and its name is
    // not taken for free.
    return lstat(path.c_str(), &st) == 0;
}

namespace {

FileKind LookOnce(const std::string& path, std::string& why) {
    struct stat st {};
    // On Linux fopen can open a folder for reading and only the read fails, which would come out
    // as Unreadable; testing first makes it NotSQLite.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        why = "a folder, not a database";
        return FileKind::NotSQLite;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (errno == ENOENT) {
            return FileKind::Missing;
        }
        why = std::strerror(errno);
        return FileKind::Unreadable;
    }
    static const char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                    'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    char header[16] = {};
    std::size_t got = std::fread(header, 1, sizeof header, f);
    bool failed = std::ferror(f) != 0;
    // Kept before fclose, which may change errno.
    int err = errno;
    std::fclose(f);
    if (failed) {
        why = std::strerror(err);
        return FileKind::Unreadable;
    }
    if (got == 0) {
        return FileKind::Empty;
    }
    // A file of 1 to 15 bytes is NotSQLite even if those bytes match; only zero bytes count as
    // Empty.
    if (got < sizeof header || std::memcmp(header, kMagic, sizeof header) != 0) {
        why = "not a database";
        return FileKind::NotSQLite;
    }
    return FileKind::SQLite;
}

} // namespace

FileKind LookAt(const std::string& path, std::string& why) {
    FileKind kind = LookOnce(path, why);
    if (kind == FileKind::NotSQLite) {
        // Another process may be writing the first page of a new file this very moment: look
        // again before calling it foreign.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // If this look succeeds, why may still hold the first look's text, so it has meaning only
        // for NotSQLite and Unreadable.
        kind = LookOnce(path, why);
    }
    return kind;
}

std::string MoveAside(const std::string& path, std::string& error) {
    const char* companions[] = {"-wal", "-shm"};
    for (int n = 1; n < 100000; ++n) {
        std::string target = path + ".corrupt-" + std::to_string(n);
        // A leftover companion also makes a number unusable: if only progress.db.corrupt-1-wal
        // exists, the file goes to corrupt-2, since otherwise that old log would sit beside a
        // database it does not belong to.
        if (FileExists(target + companions[0]) || FileExists(target + companions[1])) {
            continue;
        }
        int err = RenameNoReplace(path, target);
        // The main name is not tested beforehand; the exclusive rename reports it as taken and the
        // next number is tried.
        if (err == EEXIST) {
            continue;
        }
        if (err != 0) {
            error = std::strerror(err);
            return {};
        }
        for (const char* suffix : companions) {
            if (FileExists(path + suffix) && RenameNoReplace(path + suffix, target + suffix) != 0) {
                // A companion left behind would be replayed into the fresh file: remove it.
                unlink((path + suffix).c_str());
            }
        }
        return target;
    }
    error = "no free name to move it to";
    return {};
}

} // namespace dz::storefile
