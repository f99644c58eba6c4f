// Bad data through the real binary, in game mode (headless) and in scenario mode: every loader
// is given a number too large for a double, one too large for its field, a key of the wrong
// type, a folder, an empty file, random bytes and nesting 100,000 deep. None may take the game
// down: a scene's own structure fails its load (exit 2), a bad content file is reported and
// replaced, and every message names the file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int exitCode = -1;
    bool signalled = false;
    std::string output;
};

RunResult RunCommand(const std::string& command) {
    RunResult r;
    std::FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        r.output.append(buf.data(), n);
    const int status = pclose(p);
    r.signalled = WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) >= 128);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string Deep(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

std::string RandomBytes() {
    std::string s(600, '\0');
    uint32_t x = 12345;
    for (char& c : s) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// One bad version of a file: its whole content, or one replacement in the good file; a folder
// in its place when both are empty.
struct Damage {
    const char* name;
    std::string content;
    std::string find, replace;
};

std::vector<Damage> Damages(const std::string& wrongTypeFind, const std::string& wrongTypeReplace,
                            const std::string& numberFind, const std::string& numberReplace) {
    return {
        {"a number beyond a double", "", numberFind, std::string(numberReplace).replace(0, 1, "1e999")},
        {"a number beyond a float", "", numberFind, std::string(numberReplace).replace(0, 1, "1e308")},
        {"a key of the wrong type", "", wrongTypeFind, wrongTypeReplace},
        {"a folder", "", "", ""},
        {"an empty file", "\n", "", ""},
        {"random bytes", RandomBytes(), "", ""},
        {"nesting 100,000 deep", Deep(100000), "", ""},
    };
}

// One loader's file, and what its failure does: a scene's structure exits 2; content is
// reported and the game runs on.
struct Loader {
    const char* name;
    const char* file;  // relative to the data root
    bool structural;   // fails the scene's load
    const char* scene; // the scene that reads the file
    std::string wrongFind, wrongReplace, numberFind, numberReplace;
};

const Loader kLoaders[] = {
    {"scene list", "data/scenes.json", true, "training", "\"scenes\": [", "\"scenes\": \"x\", \"y\": [",
     "\"scenes\": [", "X, \"scenes2\": ["},
    {"scene", "data/scenes/training.json", true, "training", "\"name\": \"Environment\"", "\"name\": 5",
     "0.35,", "X,"},
    {"template", "data/templates/Player.json", true, "training", "\"tag\": \"Player\"", "\"tag\": 5",
     "\"height\": 2", "\"height\": X"},
    {"integer field", "data/templates/Player.json", true, "training", "\"cullingMask\": -257",
     "\"cullingMask\": 18446744073709551615", "\"cullingMask\": -257", "\"cullingMask\": X"},
    {"input map", "data/input.json", false, "training", "\"sensitivity\": 3.0", "\"sensitivity\": \"fast\"",
     "\"padTriggerThreshold\": 0.5", "\"padTriggerThreshold\": X"},
    {"sound", "data/sounds/jump.json", false, "training", "\"layers\": [", "\"layers\": 5, \"x\": [",
     "\"duration\": 0.01", "\"duration\": X"},
    {"clip", "data/animations/IdleAnimation.json", false, "training", "\"name\": \"IdleAnimation\"",
     "\"name\": 5", "\"length\": 3.0", "\"length\": X"},
    {"animator", "data/animators/door.json", false, "door_test", "\"name\"", "\"rootMotion\": 1, \"name\"",
     "{", "{\"x\": [X],"},
};

void PrintTo(const Loader& l, std::ostream* os) {
    *os << l.name << " (" << l.file << ")";
}

std::string Sanitised(std::string n) {
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
}

// A copy of the game's data in a folder of its own, which the binary is pointed at.
class DataCopy {
protected:
    void MakeRoot(const std::string& name) {
        root = fs::path(::testing::TempDir()) / ("dz_bad_data_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(root);
    }
    ~DataCopy() {
        if (!root.empty())
            fs::remove_all(root);
    }
    void CopyData() {
        fs::remove_all(root);
        fs::create_directories(root);
        fs::copy(fs::path(DZ_SOURCE_ROOT) / "data", root / "data", fs::copy_options::recursive);
    }
    std::string Env() const {
        return "cd '" + root.string() + "' && env DROPZONE_ROOT='" + root.string() + "' XDG_DATA_HOME='" +
               (root / "xdg").string() + "' " + DZ_GAME_BINARY;
    }
    fs::path root;
};

class BadData : public ::testing::TestWithParam<Loader>, public DataCopy {
protected:
    void SetUp() override { MakeRoot(Sanitised(GetParam().name)); }

    // A fresh copy of the game's data with one file damaged.
    void Prepare(const Loader& l, const Damage& d) {
        CopyData();
        std::ofstream(root / "data/scenes/door_test.json")
            << R"({"objects": [{"name": "Door", "components": [{"type": "Animator", "fields": {"controller": "door"}}]}]})";
        std::ofstream(root / "scenario.json")
            << R"({"scene": "data/scenes/)" << l.scene << R"(.json", "frames": 3})";
        const fs::path target = root / l.file;
        if (!d.find.empty()) {
            std::string text = Slurp(target);
            const size_t at = text.find(d.find);
            ASSERT_NE(at, std::string::npos) << l.file << " has no " << d.find;
            text.replace(at, d.find.size(), d.replace);
            std::ofstream(target, std::ios::binary | std::ios::trunc) << text;
        } else if (d.content.empty()) {
            fs::remove(target);
            fs::create_directories(target);
        } else {
            std::ofstream(target, std::ios::binary | std::ios::trunc) << d.content;
        }
    }
};

TEST_P(BadData, NeverTakesTheGameDownAndNamesTheFile) {
    const Loader& l = GetParam();
    for (const Damage& d : Damages(l.wrongFind, l.wrongReplace, l.numberFind, l.numberReplace)) {
        Prepare(l, d);
        const std::string what = std::string(l.name) + " with " + d.name;
        const RunResult game =
            RunCommand(Env() + " --headless --frames 3 --scene data/scenes/" + l.scene + ".json");
        const RunResult scenario = RunCommand(Env() + " --scenario scenario.json --out out.jsonl");
        for (const auto& [mode, r] : {std::pair{"game", &game}, std::pair{"scenario", &scenario}}) {
            EXPECT_FALSE(r->signalled) << what << " in " << mode << " mode crashed:\n" << r->output;
            EXPECT_EQ(r->exitCode, l.structural ? 2 : 0) << what << " in " << mode << " mode:\n" << r->output;
            EXPECT_NE(r->output.find(l.file), std::string::npos)
                << what << " in " << mode << " mode must name " << l.file << ":\n"
                << r->output;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLoader, BadData, ::testing::ValuesIn(kLoaders),
                         [](const auto& info) { return Sanitised(info.param.name); });

class BadScenario : public ::testing::Test, public DataCopy {
protected:
    void SetUp() override {
        MakeRoot("scenario");
        CopyData();
    }
};

// The scenario file is a loader too, and the command line is the runner's first input.
TEST_F(BadScenario, BadFilesAndArgumentsExit2WithAReason) {
    const std::string scene = R"("scene": "data/scenes/training.json")";
    struct Case {
        const char* what;
        std::string content; // empty: a folder
        std::string mustMention;
    };
    const Case cases[] = {
        {"frames beyond a double", "{" + scene + ",\n \"frames\": 1e999}", "bad.json:2:"},
        {"frames that wrap to -1", "{" + scene + ", \"frames\": 18446744073709551615}", "'frames'"},
        {"a time scale of 1e300",
         "{" + scene + R"(, "frames": 2, "timeline": [{"frame": 0, "timeScale": 1e300}]})", "'timeScale'"},
        {"an axis beyond a float",
         "{" + scene + R"(, "frames": 2, "timeline": [{"frame": 0, "axis": {"Vertical": 1e300}}]})",
         "Vertical"},
        {"an input name nested 100,000 deep",
         "{" + scene + R"(, "frames": 2, "timeline": [{"frame": 0, "hold": [)" + Deep(100000) + "]}]}",
         "unknown input name [[[[[…]]]]]"},
        {"a seed of the wrong type", "{" + scene + R"(, "seed": "one"})", "'seed'"},
        {"a folder", "", "bad.json: is a folder"},
        {"an empty file", "\n", "bad.json: the file is empty"},
        {"random bytes", RandomBytes(), "bad.json:1:"},
        {"nesting 100,000 deep", Deep(100000), "a scenario is a JSON object"},
    };
    for (const Case& c : cases) {
        fs::remove_all(root / "bad.json");
        if (c.content.empty())
            fs::create_directories(root / "bad.json");
        else
            std::ofstream(root / "bad.json", std::ios::binary) << c.content;
        const RunResult r = RunCommand(Env() + " --scenario bad.json --out out.jsonl");
        EXPECT_FALSE(r.signalled) << c.what << ":\n" << r.output;
        EXPECT_EQ(r.exitCode, 2) << c.what << ":\n" << r.output;
        EXPECT_NE(r.output.find(c.mustMention), std::string::npos)
            << c.what << " should mention " << c.mustMention << ":\n"
            << r.output;
    }
    for (const char* frames : {"abc", "-1", "12345678901234567890", "5x", ""}) {
        const RunResult r = RunCommand(Env() + " --headless --frames '" + frames + "'");
        EXPECT_EQ(r.exitCode, 2) << "--frames '" << frames << "':\n" << r.output;
        EXPECT_NE(r.output.find("--frames takes a whole number"), std::string::npos) << r.output;
    }
}

// A scene that does not load leaves no empty world running as if all were well.
TEST_F(BadScenario, ASceneThatFailsToLoadExits2Headless) {
    std::ofstream(root / "data/scenes/broken.json")
        << R"({"objects": [{"name": "A", "transform": {"position": 5}}]})";
    const RunResult r = RunCommand(Env() + " --headless --frames 3 --scene data/scenes/broken.json");
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("data/scenes/broken.json: object 'A': transform 'position'"), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("ran 3 frames"), std::string::npos) << r.output;
}

} // namespace
