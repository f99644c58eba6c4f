#include <filesystem>
#include <sqlite3.h>
#include <string>

#include <gtest/gtest.h>

#include "StoreTestUtil.h"
#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"

namespace dz {
namespace {

using test::ScratchFolder;

// Runs SQL against a file directly, to build files the game did not write.
void RawSql(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Opens the folder expecting the file to be moved aside as `aside`, and checks that the game
// goes on with a working, empty store and one warning.
void ExpectMovedAside(const ScratchFolder& folder, const std::string& aside, const std::string& original) {
    LogCapture log;
    KeyValueStore store;
    EXPECT_TRUE(store.Open(folder.path));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_TRUE(log.Contains(aside));
    EXPECT_TRUE(folder.Exists(aside));
    EXPECT_TRUE(folder.Read(aside) == original) << aside << " is not the file that was found";
    EXPECT_TRUE(store.Keys().empty());
    EXPECT_TRUE(store.SetInt("TotalCash", 200));
    EXPECT_EQ(store.GetInt("TotalCash"), 200);
}

TEST(StoreRecovery, GarbageFileIsMovedAsideWithItsLog) {
    ScratchFolder folder;
    const std::string garbage = "this is not a database, just bytes \x01\x02\x03 and more bytes.....";
    folder.Write("progress.db", garbage);
    folder.Write("progress.db-wal", "stale log");
    folder.Write("progress.db-shm", "stale index");
    // An earlier victim keeps its name: the new one gets the next number.
    folder.Write("progress.db.corrupt-1", "older");
    ExpectMovedAside(folder, "progress.db.corrupt-2", garbage);
    EXPECT_EQ(folder.Read("progress.db.corrupt-1"), "older");
    EXPECT_EQ(folder.Read("progress.db.corrupt-2-wal"), "stale log");
    EXPECT_EQ(folder.Read("progress.db.corrupt-2-shm"), "stale index");

    // The fresh file opens quietly next time and keeps what was written.
    LogCapture log;
    KeyValueStore store;
    EXPECT_TRUE(store.Open(folder.path));
    EXPECT_EQ(store.GetInt("TotalCash"), 200);
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0);
}

TEST(StoreRecovery, TruncatedDatabaseIsMovedAside) {
    ScratchFolder folder;
    {
        KeyValueStore store;
        ASSERT_TRUE(store.Open(folder.path));
        std::string filler(200, 'x');
        for (int i = 0; i < 300; ++i) {
            store.SetText("key" + std::to_string(i), filler);
        }
    } // closing folds the log into the main file
    ASSERT_FALSE(folder.Exists("progress.db-wal"));
    std::string whole = folder.Read("progress.db");
    ASSERT_GT(whole.size(), 16384u);
    std::string cut = whole.substr(0, whole.size() / 2);
    folder.Write("progress.db", cut);
    ExpectMovedAside(folder, "progress.db.corrupt-1", cut);
}

TEST(StoreRecovery, DamagedPagesAreMovedAside) {
    ScratchFolder folder;
    {
        KeyValueStore store;
        ASSERT_TRUE(store.Open(folder.path));
        for (int i = 0; i < 300; ++i) {
            store.SetText("key" + std::to_string(i), std::string(200, 'y'));
        }
    }
    std::string bytes = folder.Read("progress.db");
    // Scribble over the middle of the file, past the header.
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 3000; ++i) {
        bytes[i] = static_cast<char>(i * 31);
    }
    folder.Write("progress.db", bytes);
    ExpectMovedAside(folder, "progress.db.corrupt-1", bytes);
}

// (A newer layout of our own is left alone: StoreEnvironment.ProgressOfANewerBuildIsLeftUntouched.)
TEST(StoreRecovery, OtherLayoutsAreMovedAside) {
    const char* layouts[] = {
        "CREATE TABLE scores (name TEXT, points INTEGER);", // someone else's file
        "CREATE TABLE progress (key TEXT PRIMARY KEY, value); PRAGMA user_version = 1;", // no application id
        ("CREATE TABLE progress (name TEXT);"
         "PRAGMA application_id = 1146769479; PRAGMA user_version = 1;"), // our id, wrong columns
    };
    for (const char* sql : layouts) {
        SCOPED_TRACE(sql);
        ScratchFolder folder;
        RawSql(folder.File("progress.db"), sql);
        std::string original = folder.Read("progress.db");
        ExpectMovedAside(folder, "progress.db.corrupt-1", original);
    }
}

TEST(StoreRecovery, EmptyFileIsANewStore) {
    ScratchFolder folder;
    folder.Write("progress.db", "");
    LogCapture log;
    KeyValueStore store;
    EXPECT_TRUE(store.Open(folder.path));
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0);
    EXPECT_FALSE(folder.Exists("progress.db.corrupt-1"));
    EXPECT_TRUE(store.SetInt("first", 1));
}

TEST(StoreRecovery, UnusableFolderFallsBackToMemory) {
    ScratchFolder folder;
    folder.Write("file", "a file where a folder should be");
    LogCapture log;
    KeyValueStore store;
    EXPECT_FALSE(store.Open(folder.File("file") + "/dropzone"));
    EXPECT_FALSE(store.OnDisk());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("memory"));
    EXPECT_TRUE(store.SetInt("TotalGold", 2));
    EXPECT_EQ(store.GetInt("TotalGold"), 2);
    EXPECT_EQ(folder.Read("file"), "a file where a folder should be");

    // A folder where the file should be is put aside like an unreadable file.
    ScratchFolder other;
    std::filesystem::create_directory(other.File("progress.db"));
    LogCapture log2;
    KeyValueStore store2;
    EXPECT_TRUE(store2.Open(other.path));
    EXPECT_TRUE(store2.SetInt("k", 1));
    EXPECT_TRUE(std::filesystem::is_directory(other.File("progress.db.corrupt-1")));
    EXPECT_EQ(log2.Count(LogLevel::Warning), 1);
}

} // namespace
} // namespace dz
