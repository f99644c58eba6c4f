// The store in the places a player's machine puts it: a read-only file or folder, a file of
// another user, progress of a newer build, a full disk, a file another process holds. In every
// one the file stays where it is, unchanged, and what it holds can still be read where the
// system lets it be read at all.
//
// What each case truly exercises, when the tests run as root (as CI does): root passes every
// permission check, so the permission cases run in a child process that gives up root for the
// "nobody" user first, and then meet the kernel's real EACCES. The full disk is a small tmpfs
// mounted in the child's own mount namespace (nothing outside the child sees it), filled to the
// last byte; where a mount is not allowed (not root) that case is skipped and says so.
#include <fcntl.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "StoreTestUtil.h"
#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"

namespace dz {
namespace {

using test::ScratchFolder;
namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// Runs `body` in a child process; its text ("" when all held, "SKIP: why" to skip) comes back
// through a pipe.
std::string InChild(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string out = body();
        ssize_t ignored = write(fds[1], out.data(), out.size());
        (void)ignored;
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child process died (status " + std::to_string(status) + "): " + out;
    return out;
}

// In a child: from root to "nobody", so permissions apply; nothing to do when not root.
std::string DropRoot() {
    if (geteuid() != 0)
        return "";
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
        return "SKIP: cannot become nobody";
    return "";
}

void WriteProgress(const std::string& folder) {
    KeyValueStore store;
    ASSERT_TRUE(store.Open(folder));
    ASSERT_TRUE(store.SetInt("TotalCash", 250));
    ASSERT_TRUE(store.SetInt("SelectedLevel", 3));
    ASSERT_TRUE(store.SetText("Name", "Rook"));
} // closing folds the log into the file, as a quit game leaves it

// What every case holds to: the progress reads as written, or (`readable` false) the store is
// empty in memory; writes are refused; nothing was moved aside. "" when it all held.
std::string CheckOpen(const std::string& folder, bool readable, const std::string& mustLog) {
    std::string problems;
    auto expect = [&](bool ok, const std::string& what) {
        if (!ok)
            problems += what + "; ";
    };
    LogCapture log;
    KeyValueStore store;
    const bool onDisk = store.Open(folder);
    expect(onDisk == readable, "Open returned " + std::to_string(onDisk));
    if (readable) {
        expect(store.ReadOnly(), "the store is not read-only");
        expect(store.GetInt("TotalCash") == 250,
               "TotalCash reads " + std::to_string(store.GetInt("TotalCash")));
        expect(store.GetInt("SelectedLevel") == 3, "SelectedLevel does not read 3");
        expect(store.GetText("Name") == "Rook", "Name does not read Rook");
        expect(!store.SetInt("TotalCash", 999), "a write was accepted");
        expect(!store.SetInt("TotalCash", 998), "a second write was accepted");
        int refusals = 0;
        for (const auto& line : log.Lines())
            refusals += line.text.find("\"TotalCash\" was not saved") != std::string::npos;
        expect(refusals == 1, "refused writes of one key logged " + std::to_string(refusals) + " times");
        expect(store.GetInt("TotalCash") == 250, "a refused write changed the value");
    } else {
        expect(!store.OnDisk(), "the store is on disk");
        expect(store.Keys().empty(), "the memory store is not empty");
        expect(store.SetInt("TotalCash", 5) && store.GetInt("TotalCash") == 5,
               "the memory store does not work");
    }
    expect(log.Contains(mustLog), "no log line mentions '" + mustLog + "'");
    for (const auto& e : fs::directory_iterator(folder))
        expect(e.path().filename().string().find("corrupt") == std::string::npos,
               "moved aside as " + e.path().filename().string());
    return problems;
}

void ExpectHeld(const std::string& result, const char* what) {
    if (result.rfind("SKIP", 0) == 0) {
        GTEST_SKIP() << what << ": " << result;
    }
    EXPECT_EQ(result, "") << what;
}

struct PermissionCase {
    const char* name;
    mode_t folderMode, fileMode;
};

TEST(StoreEnvironment, UnwritableFilesOpenForReadingAndStayAsTheyAre) {
    const PermissionCase cases[] = {
        {"read-only file", 0777, 0444},      // the folder lets -wal and -shm be made; the file is read-only
        {"read-only folder", 0555, 0666},    // the file could be written but nothing can be made beside it
        {"another user's file", 0755, 0644}, // root's file and folder, opened as nobody
    };
    for (const PermissionCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        WriteProgress(folder.path);
        const std::string before = folder.Read("progress.db");
        ASSERT_FALSE(before.empty());
        chmod(folder.File("progress.db").c_str(), c.fileMode);
        chmod(folder.path.c_str(), c.folderMode);
        const std::string result = InChild([&] {
            std::string r = DropRoot();
            return r.empty() ? CheckOpen(folder.path, true, "cannot be written") : r;
        });
        chmod(folder.path.c_str(), 0700);
        ExpectHeld(result, c.name);
        EXPECT_TRUE(folder.Read("progress.db") == before) << c.name << ": the file changed";
    }
}

TEST(StoreEnvironment, ProgressOfANewerBuildIsLeftUntouched) {
    ScratchFolder folder;
    WriteProgress(folder.path);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(folder.File("progress.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, "PRAGMA journal_mode = DELETE; PRAGMA user_version = 2;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    const std::string before = folder.Read("progress.db");
    EXPECT_EQ(CheckOpen(folder.path, false, "newer build"), "");
    EXPECT_TRUE(folder.Read("progress.db") == before) << "the newer build's file changed";
}

// Another process holding a write on the file: progress still reads (write-ahead logging lets
// readers by), and the file is not taken for damaged.
TEST(StoreEnvironment, AFileAnotherProcessHoldsStaysAndReads) {
    ScratchFolder folder;
    WriteProgress(folder.path);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(folder.File("progress.db").c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder,
                           "PRAGMA journal_mode = WAL; BEGIN EXCLUSIVE; "
                           "UPDATE progress SET value = 1 WHERE key = 'SelectedLevel';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(holder);
    {
        LogCapture log;
        KeyValueStore store;
        EXPECT_TRUE(store.Open(folder.path));
        EXPECT_EQ(store.GetInt("TotalCash"), 250);
        EXPECT_EQ(store.GetInt("SelectedLevel"), 3); // the holder has not committed
        EXPECT_FALSE(folder.Exists("progress.db.corrupt-1"));
    }
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
}

TEST(StoreEnvironment, AFullDiskKeepsTheFileAndReportsWritesFailing) {
    ScratchFolder folder;
    const std::string disk = folder.File("disk");
    fs::create_directory(disk);
    const std::string result = InChild([&]() -> std::string {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "SKIP: no mount namespace of our own (not root?)";
        if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
            return "SKIP: cannot mount a small tmpfs";
        const std::string store = disk + "/dropzone";
        {
            KeyValueStore s;
            if (!s.Open(store) || !s.SetInt("TotalCash", 250) || !s.SetInt("SelectedLevel", 3) ||
                !s.SetText("Name", "Rook"))
                return "could not write the progress first";
        }
        // Fill the disk to the last byte.
        const int fd = open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        static char block[4096] = {};
        while (write(fd, block, sizeof block) > 0) {
        }
        while (write(fd, block, 1) > 0) {
        }
        close(fd);
        std::ifstream in(store + "/progress.db", std::ios::binary);
        const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string r = CheckOpen(store, true, "cannot be written");
        std::ifstream again(store + "/progress.db", std::ios::binary);
        if (std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()) != before)
            r += "the file changed";
        return r;
    });
    ExpectHeld(result, "full disk");
}

} // namespace
} // namespace dz
