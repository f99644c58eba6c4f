// Several processes on one store, and processes killed while writing.

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "StoreTestUtil.h"
#include "engine/core/Log.h"
#include "engine/math/Random.h"
#include "engine/store/KeyValueStore.h"

namespace dz {
namespace {

using test::ScratchFolder;

// Runs `body` in a child process; the child's exit status is body's result (0 = fine). The
// child leaves through _exit so it never runs the test framework's exit handlers.
template <typename Body> pid_t Spawn(Body body) {
    pid_t pid = fork();
    if (pid == 0) {
        int status = 1;
        try {
            status = body();
        } catch (...) {
        }
        _exit(status);
    }
    return pid;
}

int WaitExitCode(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string KeyFor(int writer, int i) {
    return "w" + std::to_string(writer) + "-" + std::to_string(i);
}

TEST(StoreProcesses, TwoWritersAtOnceLoseNothing) {
    ScratchFolder folder;
    constexpr int kWriters = 3;
    constexpr int kWrites = 100;
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer) {
        children.push_back(Spawn([&folder, writer] {
            // All open the new file at once: none may find it foreign while another creates it.
            LogCapture log;
            KeyValueStore store;
            if (!store.Open(folder.path)) {
                return 2;
            }
            for (int i = 0; i < kWrites; ++i) {
                bool ok = store.SetInt(KeyFor(writer, i), i * 10 + writer) &&
                          store.SetReal("shared", writer + i / 1000.0) &&
                          store.SetText(KeyFor(writer, i) + "-t", std::to_string(i));
                if (!ok || store.GetInt(KeyFor(writer, i)) != i * 10 + writer) {
                    return 3;
                }
            }
            return log.Lines().empty() ? 0 : 4;
        }));
    }
    for (pid_t pid : children) {
        EXPECT_EQ(WaitExitCode(pid), 0);
    }
    KeyValueStore store;
    ASSERT_TRUE(store.Open(folder.path));
    for (int writer = 0; writer < kWriters; ++writer) {
        for (int i = 0; i < kWrites; ++i) {
            ASSERT_EQ(store.GetInt(KeyFor(writer, i)), i * 10 + writer) << KeyFor(writer, i);
            ASSERT_EQ(store.GetText(KeyFor(writer, i) + "-t"), std::to_string(i));
        }
    }
    EXPECT_EQ(store.Keys().size(), 2u * kWriters * kWrites + 1u);
    double last = store.GetReal("shared");
    // The shared key holds some writer's last value.
    EXPECT_NEAR(last - std::floor(last), (kWrites - 1) / 1000.0, 1e-9) << last;
    EXPECT_LT(last, kWriters);
}

// The value written for write i of round r, of the type its index picks.
void WriteValue(KeyValueStore& store, int round, int i, bool& ok) {
    std::string key = KeyFor(round, i);
    switch (i % 3) {
    case 0:
        ok = store.SetInt(key, static_cast<std::int64_t>(i) * 1000003);
        break;
    case 1:
        ok = store.SetReal(key, i + 0.5);
        break;
    default:
        ok = store.SetText(key, "value " + std::to_string(i));
        break;
    }
}

bool HasValue(KeyValueStore& store, int round, int i) {
    std::string key = KeyFor(round, i);
    switch (i % 3) {
    case 0:
        return store.GetInt64(key) == static_cast<std::int64_t>(i) * 1000003;
    case 1:
        return store.GetReal(key) == i + 0.5;
    default:
        return store.GetText(key) == "value " + std::to_string(i);
    }
}

TEST(StoreProcesses, KilledWriterKeepsEveryReportedWrite) {
    ScratchFolder folder;
    Random random(20261223);
    int totalReported = 0;
    for (int round = 0; round < 6; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = Spawn([&folder, round, fds] {
            close(fds[0]);
            KeyValueStore store;
            if (!store.Open(folder.path)) {
                return 2;
            }
            for (std::int32_t i = 0;; ++i) {
                bool ok = false;
                WriteValue(store, round, i, ok);
                // Reported only once the write has returned.
                if (!ok || write(fds[1], &i, sizeof i) != sizeof i) {
                    return 3;
                }
            }
        });
        close(fds[1]);
        // Kill at a seeded moment: early ones land while the file is being opened.
        std::this_thread::sleep_for(std::chrono::milliseconds(random.Range(5, 400)));
        kill(pid, SIGKILL);
        EXPECT_EQ(WaitExitCode(pid), 128 + SIGKILL);

        std::vector<std::int32_t> reported;
        std::int32_t i = 0;
        while (read(fds[0], &i, sizeof i) == sizeof i) {
            reported.push_back(i);
        }
        close(fds[0]);

        KeyValueStore store;
        ASSERT_TRUE(store.Open(folder.path));
        for (std::int32_t r : reported) {
            ASSERT_TRUE(HasValue(store, round, r)) << "round " << round << " write " << r;
        }
        totalReported += static_cast<int>(reported.size());
    }
    // The rounds together must have done real work, or the test proves nothing.
    EXPECT_GT(totalReported, 100);
}

} // namespace
} // namespace dz
