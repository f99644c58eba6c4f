/*
 * Finds clips by name in one folder, builds each on first request and caches it. Get asks the
 * cache, then the list of names that already failed, and only then lets Build read a file, so a
 * bad name costs one attempt. A failed name stays failed until Clear, SetFolder or a Register of
 * that name. The functions share one Registry and take no lock, so calls must not overlap between
 * threads.
 */
#include "engine/audio/AudioClips.h"

#include "engine/audio/Synth.h"
#include "engine/audio/WavFile.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/scene/DataPaths.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

namespace dz {
namespace {

namespace fs = std::filesystem;

struct Registry {
    std::string folder;
    bool folderSet = false;
    std::unordered_map<std::string, AudioClipPtr> clips;
    std::unordered_set<std::string> reported; // names already logged as missing or bad
};

Registry& State() {
    static Registry r;
    // A flag, not an empty string, records that the default was filled in, so a folder given to
    // SetFolder is kept whatever its text.
    if (!r.folderSet) {
        r.folder = DataPath("data/sounds");
        r.folderSet = true;
    }
    return r;
}

AudioClipPtr Build(Registry& r, const std::string& name) {
    fs::path json = fs::path(r.folder) / (name + ".json");
    fs::path wav = fs::path(r.folder) / (name + ".wav");
    std::error_code ec;
    // An existing .json settles the matter: if it can't be read or built, a .wav of the same name
    // is not tried.
    if (fs::exists(json, ec)) {
        std::string text, error;
        if (!ReadDataFile(json.string(), RelativeToRoot(json.string()), text, error)) {
            Log::Warning("Audio: " + error + "; the clip '" + name + "' is silent");
            return nullptr;
        }
        SynthResult result = SynthesiseClip(text, name, RelativeToRoot(json.string()));
        for (const std::string& w : result.warnings)
            Log::Warning("Audio: " + w);
        return result.clip;
    }
    if (fs::exists(wav, ec)) {
        WavResult result = LoadWavFile(wav.string(), name);
        if (!result.clip)
            Log::Warning("Audio: " + result.error + "; the clip '" + name + "' is silent");
        return result.clip;
    }
    Log::Warning("Audio: no clip named '" + name + "' (looked for " + RelativeToRoot(json.string()) +
                 " and .wav)");
    return nullptr;
}

} // namespace

bool AudioClips::HasFile(const std::string& name) {
    const Registry& r = State();
    std::error_code ec;
    return fs::exists(fs::path(r.folder) / (name + ".json"), ec) ||
           fs::exists(fs::path(r.folder) / (name + ".wav"), ec);
}

AudioClipPtr AudioClips::Get(const std::string& name) {
    Registry& r = State();
    // The cache comes before the name check, so a clip registered in code may be called "ui/click"
    // although no file lookup accepts that name.
    if (auto it = r.clips.find(name); it != r.clips.end())
        return it->second;
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
        if (r.reported.insert(name).second)
            Log::Warning("Audio: '" + name + "' is not a clip name");
        return nullptr;
    }
    if (r.reported.count(name))
        return nullptr;
    AudioClipPtr clip = Build(r, name);
    if (clip)
        r.clips[name] = clip;
    else
        r.reported.insert(name);
    return clip;
}

void AudioClips::Register(const AudioClipPtr& clip) {
    if (!clip)
        return;
    Registry& r = State();
    r.clips[clip->Name()] = clip;
    r.reported.erase(clip->Name());
}

std::vector<std::string> AudioClips::Available() {
    std::vector<std::string> names;
    std::error_code ec;
    // With an error code, a folder that can't be opened gives an empty list instead of an
    // exception.
    for (const auto& e : fs::directory_iterator(State().folder, ec)) {
        std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".json" || ext == ".wav"))
            names.push_back(e.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    // A name with both a .json and a .wav was added twice; unique only drops neighbours, so the
    // sort must come first.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void AudioClips::LoadAll() {
    for (const std::string& name : Available())
        Get(name);
}

void AudioClips::SetFolder(const std::string& folder) {
    Registry& r = State();
    r.folder = folder;
    Clear();
}

const std::string& AudioClips::Folder() {
    return State().folder;
}

// Failures are forgotten along with clips, so names that were missing are looked for again.
void AudioClips::Clear() {
    Registry& r = State();
    r.clips.clear();
    r.reported.clear();
}

} // namespace dz
