#include "engine/store/KeyValueStore.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <sqlite3.h>
#include <thread>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/store/StoreFile.h"

namespace dz {
namespace {

// Marks the file as ours ("DZPG") and names its layout; anything else is not our progress.
constexpr int kApplicationId = 0x445A5047;
constexpr int kSchemaVersion = 1;
// How long a writer waits for another process holding the file.
constexpr int kBusyTimeoutMs = 5000;

// The value column has no declared type, so each value keeps the storage class it was written
// with (integer, real or text): that is how a read knows what type a key holds.
std::string CreateSchemaSql() {
    return "CREATE TABLE progress (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;"
           "PRAGMA application_id = " +
           std::to_string(kApplicationId) + ";PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
}

enum class OpenResult {
    Ok,
    Unreadable, // SQLite says the file is damaged or no database, or it is not our progress:
                // move it aside
    Newer,      // progress of a newer build: leave it exactly as it is
    Failed,     // could not open for another reason (read-only, full disk, locked, out of memory):
                // leave the file alone
};

// Resets a statement when leaving scope, so no read keeps a snapshot of the file open.
struct ResetOnExit {
    sqlite3_stmt* stmt;
    ~ResetOnExit() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

// Only SQLite's own verdict that the file is damaged or no database at all puts a file aside. A
// file that cannot be written (read-only, another owner's, a full disk) or is busy is someone's
// progress all the same.
bool IsUnreadableCode(int code) {
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
        return true;
    default:
        return false;
    }
}

// How a file is opened: for writing; for reading; or for reading a file that nothing may change
// while it is open, without the locks and index files that need a writable folder.
enum class Access { ReadWrite, ReadOnly, Immutable };

// A path as a file: URI (SQLite reads %XX escapes there).
std::string UriPath(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c <= ' ' || c >= 0x7f) {
            static const char* hex = "0123456789ABCDEF";
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

const char* TypeName(int sqliteType) {
    switch (sqliteType) {
    case SQLITE_INTEGER:
        return "an integer";
    case SQLITE_FLOAT:
        return "a real";
    case SQLITE_TEXT:
        return "text";
    default:
        return "an unknown kind of value";
    }
}

std::string Quoted(std::string_view key) {
    return "\"" + std::string(key) + "\"";
}

} // namespace

struct KeyValueStore::Impl {
    sqlite3* db = nullptr;
    std::string path;      // "" in memory
    bool readOnly = false; // opened for reading only: every write is refused
    std::unordered_set<std::string> readOnlyLogged;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* set = nullptr;
    sqlite3_stmt* has = nullptr;
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* delAll = nullptr;
    sqlite3_stmt* keys = nullptr;
    std::unordered_set<std::string> mismatchLogged;
    std::unordered_set<std::string> nonFiniteLogged;
    std::unordered_set<int> errorsLogged;
    bool unsynced = false;
    std::chrono::steady_clock::time_point lastSync{};
    std::chrono::steady_clock::duration syncInterval = std::chrono::seconds(1);

    ~Impl() { CloseConnection(); }

    void CloseConnection() {
        for (sqlite3_stmt** s : {&get, &set, &has, &del, &delAll, &keys}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        if (db) {
            sqlite3_close_v2(db);
            db = nullptr;
        }
        path.clear();
        readOnly = false;
        readOnlyLogged.clear();
        mismatchLogged.clear();
        nonFiniteLogged.clear();
        errorsLogged.clear();
        unsynced = false;
    }

    std::string ErrorText() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

    // The code of the last failure while opening; a busy one is worth another try.
    int lastOpenError = SQLITE_OK;

    OpenResult Classify(int rc, std::string& why) {
        why = ErrorText();
        lastOpenError = rc;
        return IsUnreadableCode(rc) ? OpenResult::Unreadable : OpenResult::Failed;
    }

    // Runs one statement; `firstValue` gets the first column of the first row, if any.
    int Run(const char* sql, std::string* firstValue = nullptr) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            return rc;
        }
        bool first = true;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (first && firstValue) {
                const unsigned char* t = sqlite3_column_text(stmt, 0);
                *firstValue = t ? reinterpret_cast<const char*>(t) : "";
            }
            first = false;
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    enum class Layout { Empty, Ours, Foreign, Newer };

    // What the file holds, read without writing to it. One statement reads all three, so they
    // come from one snapshot even while another process is creating the table.
    OpenResult ReadLayout(Layout& layout, std::string& why) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db,
                                    "SELECT (SELECT application_id FROM pragma_application_id), "
                                    "(SELECT user_version FROM pragma_user_version), "
                                    "(SELECT count(*) FROM sqlite_schema)",
                                    -1, &stmt, nullptr);
        std::int64_t appId = 0, version = 0, objects = 0;
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW) {
                appId = sqlite3_column_int64(stmt, 0);
                version = sqlite3_column_int64(stmt, 1);
                objects = sqlite3_column_int64(stmt, 2);
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_OK) {
            return Classify(rc, why);
        }
        if (appId == 0 && version == 0 && objects == 0) {
            layout = Layout::Empty;
        } else if (appId != kApplicationId) {
            layout = Layout::Foreign;
            why = "not a progress file";
        } else if (version > kSchemaVersion) {
            layout = Layout::Newer;
            why = "progress layout version " + std::to_string(version) +
                  " of a newer build; this build reads " + std::to_string(kSchemaVersion);
        } else if (version != kSchemaVersion) {
            layout = Layout::Foreign;
            why = "progress layout version " + std::to_string(version) + ", expected " +
                  std::to_string(kSchemaVersion);
        } else {
            layout = Layout::Ours;
        }
        return layout == Layout::Foreign ? OpenResult::Unreadable
               : layout == Layout::Newer ? OpenResult::Newer
                                         : OpenResult::Ok;
    }

    // Creates the table in an empty file under a write lock, so that two processes opening one
    // new file at once do not both create it (the second finds it made).
    OpenResult CreateSchema(std::string& why) {
        int rc = Run("BEGIN IMMEDIATE");
        if (rc != SQLITE_OK) {
            return Classify(rc, why);
        }
        Layout layout = Layout::Empty;
        OpenResult result = ReadLayout(layout, why);
        if (result == OpenResult::Ok && layout == Layout::Empty) {
            rc = sqlite3_exec(db, CreateSchemaSql().c_str(), nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) {
                result = Classify(rc, why);
            }
        }
        rc = Run(result == OpenResult::Ok ? "COMMIT" : "ROLLBACK");
        if (result == OpenResult::Ok && rc != SQLITE_OK) {
            result = Classify(rc, why);
        }
        return result;
    }

    OpenResult PrepareStatements(std::string& why) {
        struct Entry {
            sqlite3_stmt** stmt;
            const char* sql;
        };
        const Entry entries[] = {
            {&get, "SELECT value FROM progress WHERE key = ?1"},
            {&set, "INSERT INTO progress (key, value) VALUES (?1, ?2) "
                   "ON CONFLICT (key) DO UPDATE SET value = excluded.value"},
            {&has, "SELECT 1 FROM progress WHERE key = ?1"},
            {&del, "DELETE FROM progress WHERE key = ?1"},
            {&delAll, "DELETE FROM progress"},
            {&keys, "SELECT key FROM progress ORDER BY key"},
        };
        for (const Entry& e : entries) {
            int rc = sqlite3_prepare_v3(db, e.sql, -1, SQLITE_PREPARE_PERSISTENT, e.stmt, nullptr);
            if (rc != SQLITE_OK) {
                OpenResult r = Classify(rc, why);
                // A statement of ours that does not fit the file's tables: not our layout.
                if ((rc & 0xff) == SQLITE_ERROR || (rc & 0xff) == SQLITE_SCHEMA)
                    r = OpenResult::Unreadable;
                why = "unexpected table layout (" + why + ")";
                return r;
            }
        }
        return OpenResult::Ok;
    }

    // Opens `file` (":memory:" for memory). On failure the connection is closed again. Nothing
    // is written to a file before it is known to be ours or empty, so what is moved aside is
    // exactly what was found.
    OpenResult OpenConnection(const std::string& file, std::string& why, Access access = Access::ReadWrite) {
        CloseConnection();
        bool inMemory = file == ":memory:";
        if (!inMemory) {
            storefile::FileKind kind = storefile::LookAt(file, why);
            if (kind == storefile::FileKind::NotSQLite) {
                return OpenResult::Unreadable;
            }
            if (kind == storefile::FileKind::Unreadable) {
                return OpenResult::Failed;
            }
        }
        // Some steps of opening (changing the journal mode, recovering another process's log)
        // report "busy" at once rather than waiting: try again for as long as a write would wait.
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
        OpenResult result;
        for (;;) {
            lastOpenError = SQLITE_OK;
            result = Connect(file, inMemory, access, why);
            if (result == OpenResult::Ok) {
                break;
            }
            CloseConnection();
            int code = lastOpenError & 0xff;
            if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || std::chrono::steady_clock::now() > giveUp) {
                return result;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        path = inMemory ? std::string() : file;
        readOnly = access != Access::ReadWrite;
        lastSync = std::chrono::steady_clock::now();
        return OpenResult::Ok;
    }

    OpenResult Connect(const std::string& file, bool inMemory, Access access, std::string& why) {
        int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
        flags |=
            access == Access::ReadWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
        // Immutable: SQLite neither locks the file nor makes its -shm index, so a file in a folder
        // that cannot be written to (or on a full disk) still reads.
        const std::string name =
            inMemory ? file
            : access == Access::Immutable
                ? "file:" + UriPath(file) + "?immutable=1"
                : "file:" + UriPath(file) + (access == Access::ReadOnly ? "?mode=ro" : "");
        int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
        if (rc != SQLITE_OK) {
            why = ErrorText();
            lastOpenError = rc;
            return OpenResult::Failed;
        }
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        sqlite3_extended_result_codes(db, 1);
        if (access == Access::ReadWrite && sqlite3_db_readonly(db, "main") == 1) {
            why = "the file is read-only";
            return OpenResult::Failed;
        }
        if (!inMemory) {
            std::string verdict;
            rc = Run("PRAGMA integrity_check(1)", &verdict);
            if (rc != SQLITE_OK) {
                return Classify(rc, why);
            }
            if (verdict != "ok") {
                why = "integrity check failed: " + verdict;
                return OpenResult::Unreadable;
            }
        }
        Layout layout = Layout::Empty;
        OpenResult result = ReadLayout(layout, why);
        // Our statements only compile against our table: that checks its columns.
        if (result == OpenResult::Ok && layout == Layout::Ours) {
            result = PrepareStatements(why);
        }
        if (access != Access::ReadWrite) {
            return result; // reads only: nothing is changed or created
        }
        if (result == OpenResult::Ok && !inMemory) {
            result = UseWriteAheadLog(file, why);
        }
        if (result == OpenResult::Ok && layout == Layout::Empty) {
            result = CreateSchema(why);
            if (result == OpenResult::Ok) {
                result = PrepareStatements(why);
            }
        }
        return result;
    }

    // WAL keeps a committed write safe from a killed process without a disk sync per write;
    // NORMAL syncs at checkpoints (and in SyncIfDue), which bounds what a power cut can take.
    OpenResult UseWriteAheadLog(const std::string& file, std::string& why) {
        std::string mode;
        int rc = Run("PRAGMA journal_mode = WAL", &mode);
        if (rc == SQLITE_OK) {
            rc = Run("PRAGMA synchronous = NORMAL");
        }
        if (rc != SQLITE_OK) {
            return Classify(rc, why);
        }
        if (mode != "wal") {
            Log::Warning("Saved progress: " + file + " cannot use write-ahead logging (journal mode " + mode +
                         "); writes are slower");
        }
        return OpenResult::Ok;
    }

    void OpenMemory() {
        std::string why;
        OpenConnection(":memory:", why);
    }

    // Steps a write statement whose parameters are bound; logs a failure once per kind.
    bool StepWrite(sqlite3_stmt* stmt, std::string_view key) {
        ResetOnExit reset{stmt};
        if (readOnly) {
            if (readOnlyLogged.emplace(key).second) {
                Log::Error("Saved progress: " + path + " can only be read; " + Quoted(key) +
                           " was not saved");
            }
            return false;
        }
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) {
            if (!path.empty()) {
                unsynced = true;
                SyncIfDue();
            }
            return true;
        }
        if (errorsLogged.insert(rc & 0xff).second) {
            Log::Error("Saved progress: could not write " + Quoted(key) + " to " +
                       (path.empty() ? std::string("memory") : path) + ": " + ErrorText());
        }
        return false;
    }

    void SyncIfDue() {
        if (!unsynced || !db) {
            return;
        }
        auto now = std::chrono::steady_clock::now();
        if (now - lastSync < syncInterval) {
            return;
        }
        // A checkpoint syncs the log to disk before copying it into the main file.
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lastSync = now;
        unsynced = false;
    }

    // Steps the read of `key`. Returns the stored type (0 when absent); the statement stays on
    // the row until `reset` goes.
    int StepRead(std::string_view key) {
        sqlite3_bind_text(get, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        int rc = sqlite3_step(get);
        if (rc == SQLITE_ROW) {
            return sqlite3_column_type(get, 0);
        }
        if (rc != SQLITE_DONE && errorsLogged.insert(rc & 0xff).second) {
            Log::Error("Saved progress: could not read " + Quoted(key) + ": " + ErrorText());
        }
        return 0;
    }

    // True when the stored type is the one asked for; logs a mismatch once per key.
    bool Expect(std::string_view key, int stored, int wanted) {
        if (stored == wanted || stored == 0) {
            return stored == wanted;
        }
        if (mismatchLogged.emplace(key).second) {
            Log::Warning("Saved progress: " + Quoted(key) + " holds " + TypeName(stored) + ", not " +
                         TypeName(wanted) + "; it reads as the empty value");
        }
        return false;
    }
};

KeyValueStore::KeyValueStore() : impl(std::make_unique<Impl>()) {
    impl->OpenMemory();
}

KeyValueStore::~KeyValueStore() = default;

std::string KeyValueStore::DefaultDataDir() {
    return storefile::DefaultDataDir();
}

const std::string& KeyValueStore::Path() const {
    return impl->path;
}

bool KeyValueStore::ReadOnly() const {
    return impl->readOnly;
}

bool KeyValueStore::OpenDefault() {
    return Open(DefaultDataDir());
}

void KeyValueStore::OpenTemporary() {
    impl->OpenMemory();
}

void KeyValueStore::Close() {
    impl->OpenMemory();
}

bool KeyValueStore::Open(const std::string& folder) {
    impl->CloseConnection();
    std::string error;
    if (folder.empty()) {
        Log::Error("Saved progress: no data folder is known (HOME is not set); keeping progress in memory "
                   "only for this run");
        impl->OpenMemory();
        return false;
    }
    std::string file = folder + "/" + kFileName;
    if (!storefile::EnsureFolder(folder, error)) {
        Log::Error("Saved progress: cannot create the folder " + folder + " (" + error +
                   "); keeping progress in memory only for this run");
        impl->OpenMemory();
        return false;
    }
    OpenResult result = impl->OpenConnection(file, error);
    if (result == OpenResult::Newer) {
        Log::Error("Saved progress: " + file + " holds progress from a newer build of the game (" + error +
                   "); it is left unchanged, and this run keeps progress in memory only");
        impl->OpenMemory();
        return false;
    }
    if (result == OpenResult::Failed && storefile::FileExists(file)) {
        // It may still be read: show the progress, refuse the writes.
        const std::string why = error;
        for (Access access : {Access::ReadOnly, Access::Immutable}) {
            result = impl->OpenConnection(file, error, access);
            if (result != OpenResult::Failed)
                break;
        }
        if (result == OpenResult::Ok) {
            Log::Error("Saved progress: " + file + " cannot be written (" + why +
                       "); progress is shown as it is and nothing is saved this run");
            return true;
        }
        if (result == OpenResult::Newer) {
            Log::Error("Saved progress: " + file + " holds progress from a newer build of the game (" +
                       error + "); it is left unchanged, and this run keeps progress in memory only");
            impl->OpenMemory();
            return false;
        }
        error = why;
    }
    if (result == OpenResult::Unreadable) {
        std::string moveError;
        std::string aside = storefile::MoveAside(file, moveError);
        if (aside.empty()) {
            Log::Error("Saved progress: " + file + " cannot be read (" + error + ") nor moved aside (" +
                       moveError + "); keeping progress in memory only for this run");
            impl->OpenMemory();
            return false;
        }
        Log::Warning("Saved progress: " + file + " could not be read (" + error + "); moved it to " + aside +
                     " and started with empty progress");
        result = impl->OpenConnection(file, error);
    }
    if (result != OpenResult::Ok) {
        Log::Error("Saved progress: cannot open " + file + " (" + error +
                   "); keeping progress in memory only for this run");
        impl->OpenMemory();
        return false;
    }
    return true;
}

bool KeyValueStore::SetInt(std::string_view key, std::int64_t value) {
    if (!impl->set) {
        return false;
    }
    sqlite3_bind_text(impl->set, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int64(impl->set, 2, value);
    return impl->StepWrite(impl->set, key);
}

bool KeyValueStore::SetReal(std::string_view key, double value) {
    if (!impl->set) {
        return false;
    }
    if (!std::isfinite(value)) {
        // SQLite would store NaN as NULL; keep the old value instead.
        if (impl->nonFiniteLogged.emplace(key).second) {
            Log::Warning("Saved progress: " + Quoted(key) +
                         " was given a value that is not a finite number; " + "it keeps its previous value");
        }
        return false;
    }
    sqlite3_bind_text(impl->set, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_double(impl->set, 2, value);
    return impl->StepWrite(impl->set, key);
}

bool KeyValueStore::SetText(std::string_view key, std::string_view value) {
    if (!impl->set) {
        return false;
    }
    sqlite3_bind_text(impl->set, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_text(impl->set, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    return impl->StepWrite(impl->set, key);
}

KeyValueStore::StoredType KeyValueStore::TypeOf(std::string_view key) {
    if (!impl->get) {
        return StoredType::None;
    }
    ResetOnExit reset{impl->get};
    switch (impl->StepRead(key)) {
    case SQLITE_INTEGER:
        return StoredType::Int;
    case SQLITE_FLOAT:
        return StoredType::Real;
    case SQLITE_TEXT:
        return StoredType::Text;
    default:
        return StoredType::None;
    }
}

std::int64_t KeyValueStore::GetInt64(std::string_view key) {
    if (!impl->get) {
        return 0;
    }
    ResetOnExit reset{impl->get};
    int type = impl->StepRead(key);
    return impl->Expect(key, type, SQLITE_INTEGER) ? sqlite3_column_int64(impl->get, 0) : 0;
}

int KeyValueStore::GetInt(std::string_view key) {
    std::int64_t v = GetInt64(key);
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
}

double KeyValueStore::GetReal(std::string_view key) {
    if (!impl->get) {
        return 0.0;
    }
    ResetOnExit reset{impl->get};
    int type = impl->StepRead(key);
    return impl->Expect(key, type, SQLITE_FLOAT) ? sqlite3_column_double(impl->get, 0) : 0.0;
}

std::string KeyValueStore::GetText(std::string_view key) {
    if (!impl->get) {
        return {};
    }
    ResetOnExit reset{impl->get};
    int type = impl->StepRead(key);
    if (!impl->Expect(key, type, SQLITE_TEXT)) {
        return {};
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(impl->get, 0));
    return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(impl->get, 0)));
}

bool KeyValueStore::Has(std::string_view key) {
    if (!impl->has) {
        return false;
    }
    ResetOnExit reset{impl->has};
    sqlite3_bind_text(impl->has, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    return sqlite3_step(impl->has) == SQLITE_ROW;
}

bool KeyValueStore::Delete(std::string_view key) {
    if (!impl->del) {
        return false;
    }
    sqlite3_bind_text(impl->del, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    return impl->StepWrite(impl->del, key);
}

bool KeyValueStore::DeleteAll() {
    return impl->delAll && impl->StepWrite(impl->delAll, "(all keys)");
}

std::vector<std::string> KeyValueStore::Keys() {
    std::vector<std::string> out;
    if (!impl->keys) {
        return out;
    }
    ResetOnExit reset{impl->keys};
    while (sqlite3_step(impl->keys) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(impl->keys, 0));
        out.emplace_back(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(impl->keys, 0)));
    }
    return out;
}

void KeyValueStore::SyncIfDue() {
    impl->SyncIfDue();
}

void KeyValueStore::SetSyncInterval(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) {
        seconds = 0.0;
    }
    impl->syncInterval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::min(seconds, 3600.0)));
}

} // namespace dz
