/*
 * Checks how KeyValueStore behaves for callers inside one process. The parameterised tests run
 * twice, once on a file in a scratch folder and once in memory, so both kinds of store must give
 * the same answers. The plain tests cover reopening a file, keeping temporary stores apart and
 * choosing the data folder. Where warnings are counted, LogCapture is created after the writes
 * that prepare the test, so its counts cover only the calls being checked.
 */
#include "engine/store/KeyValueStore.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "StoreTestUtil.h"
#include "engine/core/Log.h"

namespace dz {
namespace {

using test::ScratchFolder;

// The bool parameter picks the backing: true opens a file in the scratch folder, false a temporary
// store in memory. A fatal failure in SetUp skips the test body, so no test runs on the wrong kind
// of store.
class StoreValues : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) {
            ASSERT_TRUE(store.Open(folder.path));
            ASSERT_TRUE(store.OnDisk());
        } else {
            store.OpenTemporary();
            ASSERT_FALSE(store.OnDisk());
        }
    }
    // Declared before the store so that it is destroyed after it: the store is gone before its
    // folder is deleted.
    ScratchFolder folder;
    KeyValueStore store;
};

TEST_P(StoreValues, TypesAndAbsentValues) {
    // Captures from the first read on, so the silence checked below covers absent keys and the
    // limited read of "big" as well as the writes.
    LogCapture log;
    EXPECT_EQ(store.GetInt("TotalCash"), 0);
    EXPECT_EQ(store.GetReal("Sound"), 0.0);
    EXPECT_EQ(store.GetFloat("Sound"), 0.0f);
    EXPECT_EQ(store.GetText("name"), "");
    EXPECT_FALSE(store.Has("TotalCash"));

    EXPECT_TRUE(store.SetInt("TotalCash", -1500));
    EXPECT_TRUE(store.SetInt("big", 1LL << 40));
    EXPECT_TRUE(store.SetFloat("Senstivity", 0.1f));
    EXPECT_TRUE(store.SetReal("precise", 1.0 / 3.0));
    EXPECT_TRUE(store.SetReal("whole", 2.0)); // stays a real, though it is whole
    EXPECT_TRUE(store.SetText("name", "Zoë \"quoted\"\n"));
    EXPECT_TRUE(store.SetText("empty", ""));

    EXPECT_EQ(store.GetInt("TotalCash"), -1500);
    EXPECT_EQ(store.GetInt64("big"), 1LL << 40);
    EXPECT_EQ(store.GetInt("big"), INT_MAX); // limited to the int range
    // Exact comparison is sound here, because a float widened to double and narrowed again gives
    // the same float.
    EXPECT_EQ(store.GetFloat("Senstivity"), 0.1f);
    EXPECT_EQ(store.GetReal("precise"), 1.0 / 3.0);
    EXPECT_EQ(store.GetReal("whole"), 2.0);
    EXPECT_EQ(store.GetText("name"), "Zoë \"quoted\"\n");
    EXPECT_TRUE(store.Has("empty"));
    EXPECT_EQ(store.GetText("empty"), "");
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0);

    // Overwriting with another type replaces the value and its type.
    EXPECT_TRUE(store.SetReal("TotalCash", 2.5));
    EXPECT_EQ(store.GetReal("TotalCash"), 2.5);
}

TEST_P(StoreValues, KeysAreDataNotSql) {
    // Keys are exact, misspellings and all, and never become part of a statement.
    const std::string tricky[] = {
        "privacyAccpeted", "'; DROP TABLE progress; --", "a\"b", "", "Gun0", std::string("nul\0inside", 10)};
    for (std::size_t i = 0; i < std::size(tricky); ++i) {
        // Values start at 1 because an absent key reads as 0, and they differ so that two keys
        // treated as one would show up.
        EXPECT_TRUE(store.SetInt(tricky[i], static_cast<int>(i) + 1));
    }
    for (std::size_t i = 0; i < std::size(tricky); ++i) {
        EXPECT_EQ(store.GetInt(tricky[i]), static_cast<int>(i) + 1) << i;
    }
    EXPECT_FALSE(store.Has("privacyAccepted"));
    // The last tricky key has 10 characters with a NUL after the third. A store that cut keys at
    // the NUL would find it here as "nul".
    EXPECT_FALSE(store.Has("nul"));
    EXPECT_EQ(store.Keys().size(), std::size(tricky));
}

TEST_P(StoreValues, TypeMismatchReadsAbsentAndLogsOncePerKey) {
    store.SetReal("Sound", 1.0);
    store.SetInt("first", 1);
    LogCapture log;
    EXPECT_EQ(store.GetInt("Sound"), 0);
    EXPECT_EQ(store.GetInt("Sound"), 0);
    EXPECT_EQ(store.GetText("Sound"), "");
    // Three mismatched reads, through two different getters, still give one warning, because the
    // limit is per key. The count is cumulative: the mismatch on "first" below brings it to 2.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains("\"Sound\""));
    EXPECT_EQ(store.GetReal("first"), 0.0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
    EXPECT_TRUE(log.Contains("\"first\""));
    // The right type still reads, and absent keys never count as a mismatch.
    EXPECT_EQ(store.GetReal("Sound"), 1.0);
    EXPECT_EQ(store.GetText("missing"), "");
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
}

TEST_P(StoreValues, HasDeleteAndSortedKeys) {
    for (const char* k : {"b", "Gun1", "a", "Gun0", "TotalGold"}) {
        store.SetInt(k, 1);
    }
    // The order is by character code, so capitals come before lower case: "TotalGold" sorts ahead
    // of "a".
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"Gun0", "Gun1", "TotalGold", "a", "b"}));
    EXPECT_TRUE(store.Delete("Gun1"));
    // Deleting a key that does not exist counts as success.
    EXPECT_TRUE(store.Delete("never-there"));
    EXPECT_FALSE(store.Has("Gun1"));
    EXPECT_EQ(store.GetInt("Gun1"), 0);
    EXPECT_TRUE(store.Has("Gun0"));
    EXPECT_TRUE(store.DeleteAll());
    EXPECT_TRUE(store.Keys().empty());
}

TEST_P(StoreValues, NonFiniteRealsAreRefused) {
    store.SetReal("Sound", 0.75);
    LogCapture log;
    EXPECT_FALSE(store.SetReal("Sound", std::nan("")));
    EXPECT_FALSE(store.SetFloat("Sound", INFINITY));
    EXPECT_EQ(store.GetReal("Sound"), 0.75);
    // Two refused writes to the same key give a single warning, and the earlier 0.75 stays in
    // place.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

// The generated suffix replaces the parameter's index in test names, giving for example
// Store/StoreValues.KeysAreDataNotSql/OnDisk. Suffixes must be unique and may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Store, StoreValues, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& p) {
                             return p.param ? "OnDisk" : "InMemory";
                         });

TEST(StoreFiles, ReopenKeepsEverything) {
    ScratchFolder folder;
    std::string nested = folder.path + "/a/b/c";
    {
        // Lives in its own scope so that it is destroyed before the file is opened again; what the
        // second store reads must then come from disk.
        KeyValueStore store;
        ASSERT_TRUE(store.Open(nested)); // folders are created as needed
        EXPECT_EQ(store.Path(), nested + "/progress.db");
        store.SetInt("LevelUnlocked", 3);
        store.SetFloat("Sound", 0.25f);
        store.SetText("t", "x");
        store.SetInt("gone", 1);
        store.Delete("gone");
    }
    KeyValueStore again;
    ASSERT_TRUE(again.Open(nested));
    EXPECT_EQ(again.GetInt("LevelUnlocked"), 3);
    EXPECT_EQ(again.GetFloat("Sound"), 0.25f);
    EXPECT_EQ(again.GetText("t"), "x");
    EXPECT_FALSE(again.Has("gone"));
    // Close leaves an empty store in memory; the file keeps its values.
    again.Close();
    EXPECT_FALSE(again.OnDisk());
    EXPECT_FALSE(again.Has("LevelUnlocked"));
    // No file is open any more; the call just has to return without harm.
    again.SyncIfDue();
}

TEST(StoreFiles, TemporaryStoresAreSeparate) {
    KeyValueStore a, b;
    a.OpenTemporary();
    b.OpenTemporary();
    a.SetInt("k", 1);
    EXPECT_FALSE(b.Has("k"));
    // Opening a temporary store again on the same object starts empty and drops "k".
    a.OpenTemporary();
    EXPECT_FALSE(a.Has("k"));
}

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
public:
    // The old value is copied into a string at once, since setenv may invalidate the pointer
    // getenv returned. The name is kept only as a pointer, so it must outlive the object; the
    // tests pass literals.
    ScopedEnv(const char* name, std::optional<std::string> value) : name(name) {
        if (const char* old = std::getenv(name)) {
            saved = old;
        }
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        // A variable that was unset is unset again rather than left empty, as the two are
        // different states.
        if (saved) {
            setenv(name, saved->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

private:
    const char* name;
    std::optional<std::string> saved;
};

// The cases fix the order of choice: DROPZONE_DATA_DIR is used as it stands, then XDG_DATA_HOME
// with "/dropzone" added, then .local/share/dropzone under HOME. An empty first variable counts as
// unset, and a relative XDG_DATA_HOME is passed over.
TEST(StoreFiles, DefaultDataDir) {
    struct Case {
        std::optional<std::string> dataDir, xdg, home;
        std::string expected;
    };
    const Case cases[] = {
        {"/games/dz", "/x", "/home/p", "/games/dz"},
        {std::nullopt, "/x/share", "/home/p", "/x/share/dropzone"},
        {"", "/x/share", "/home/p", "/x/share/dropzone"},
        {std::nullopt, std::nullopt, "/home/p", "/home/p/.local/share/dropzone"},
        {std::nullopt, "relative/not/allowed", "/home/p", "/home/p/.local/share/dropzone"},
    };
    for (const Case& c : cases) {
        // These are restored at the end of each pass, so no case sees the variables of the one
        // before.
        ScopedEnv a("DROPZONE_DATA_DIR", c.dataDir), b("XDG_DATA_HOME", c.xdg), h("HOME", c.home);
        EXPECT_EQ(KeyValueStore::DefaultDataDir(), c.expected);
    }
    // OpenDefault goes where DefaultDataDir points.
    ScratchFolder folder;
    ScopedEnv a("DROPZONE_DATA_DIR", folder.path + "/data");
    KeyValueStore store;
    ASSERT_TRUE(store.OpenDefault());
    EXPECT_EQ(store.Path(), folder.path + "/data/progress.db");
}

} // namespace
} // namespace dz
