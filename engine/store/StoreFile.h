#pragma once
// Where saved progress lives on disk, and how an unreadable file is put aside.

#include <string>

namespace dz::storefile {

// $DROPZONE_DATA_DIR if set, else $XDG_DATA_HOME/dropzone (an absolute XDG_DATA_HOME only),
// else ~/.local/share/dropzone. Empty when not even a home folder is known.
std::string DefaultDataDir();

// Creates the folder and its parents. Returns false (with `error` filled) when it cannot.
bool EnsureFolder(const std::string& folder, std::string& error);

bool FileExists(const std::string& path);

// A first look at a file, before SQLite opens (and possibly writes) it.
enum class FileKind { Missing, Empty, SQLite, NotSQLite, Unreadable };
FileKind LookAt(const std::string& path, std::string& why);

// Renames `path` (and its -wal and -shm companions, if present) to `path.corrupt-N`
// (`path.corrupt-N-wal`, …) for the smallest N that names no existing file, never replacing
// one. Returns the new main path, or "" (with `error` filled) when the file could not be moved.
std::string MoveAside(const std::string& path, std::string& error);

} // namespace dz::storefile
