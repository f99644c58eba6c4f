#pragma once
// The game's saved progress: integer, real and text values by key, in an SQLite file.
//
// Every Set is committed before it returns, so a killed game loses nothing it was told was
// written; after a power cut at most about the last second of writes may be missing (call
// SyncIfDue once a frame to keep it so). An absent key reads 0, 0.0 or "". Reading a key that
// holds another type gives the asked type's absent value and logs that once per key. A file
// that SQLite finds damaged or no database (or that is not our progress) is moved aside and the
// game starts with empty progress; a file that only cannot be written opens for reading, and one
// from a newer build is left untouched. The store never throws and never crashes the game.
// docs/store.md has the file format and the recovery rules.
//
// One store is used from one thread. Several processes may share one file: a writer waits for
// another (up to a few seconds) instead of failing.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dz {

class KeyValueStore {
public:
    // Where the store sits before Open: in memory, empty.
    KeyValueStore();
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Opens (creating as needed) `folder`/progress.db. Returns true when the store is on disk,
    // false when it fell back to memory (logged).
    bool Open(const std::string& folder);
    // Open(DefaultDataDir()).
    bool OpenDefault();
    // An empty store in memory, for tests and the scenario runner; nothing touches the disk.
    void OpenTemporary();
    // Closes the file (what was written stays written); the store is then an empty one in memory.
    void Close();

    // $DROPZONE_DATA_DIR if set, else $XDG_DATA_HOME/dropzone, else ~/.local/share/dropzone.
    static std::string DefaultDataDir();
    static constexpr const char* kFileName = "progress.db";

    // The file in use, or "" when the store is in memory.
    const std::string& Path() const;
    bool OnDisk() const { return !Path().empty(); }
    // A file that can be read but not written (read-only, another user's, a full disk): its
    // progress reads as it is and every write is refused (logged once per key).
    bool ReadOnly() const;

    // Writes return true once the value is committed, false when it could not be (logged).
    bool SetInt(std::string_view key, std::int64_t value);
    // Non-finite reals are refused (logged once per key): the previous value stays.
    bool SetReal(std::string_view key, double value);
    bool SetFloat(std::string_view key, float value) { return SetReal(key, value); }
    bool SetText(std::string_view key, std::string_view value);

    std::int64_t GetInt64(std::string_view key);
    // The stored integer limited to the int range.
    int GetInt(std::string_view key);
    double GetReal(std::string_view key);
    float GetFloat(std::string_view key) { return static_cast<float>(GetReal(key)); }
    std::string GetText(std::string_view key);

    bool Has(std::string_view key);
    // Returns true when the key is gone afterwards (also when it was never there).
    bool Delete(std::string_view key);
    bool DeleteAll();
    // Every key, in byte order.
    std::vector<std::string> Keys();
    // The type a key holds now (None when absent), for tools that print the whole store.
    enum class StoredType { None, Int, Real, Text };
    StoredType TypeOf(std::string_view key);

    // Forces the writes so far to the disk itself when the last such sync is more than a second
    // old. Cheap when there is nothing to do; meant to be called once a frame.
    void SyncIfDue();
    // The longest a write stays unsynced while writes or SyncIfDue calls keep coming (seconds,
    // default 1; 0 syncs at every chance, about as slow as synchronous=FULL).
    void SetSyncInterval(double seconds);

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

} // namespace dz
