#pragma once
// Which scene the game starts in, checked before any window opens, and what the player sees when
// a scene has nothing to look through.

#include <string>
#include <vector>

namespace dz {

class World;

struct SceneChoice {
    std::string scene; // what World::LoadScene takes: a name of the list, or a file
    std::string error; // set when the choice is not a scene; the game then exits with status 2
};

// `requested` empty: the start scene of data/scenes.json ("start", else its first entry). A name
// of the list ("training"), a file of the list, or a scene file that exists under the data root.
SceneChoice ChooseScene(const std::string& requested);

// The names the list offers ("default, showcase, training").
std::string SceneNames(const std::vector<std::string>& files);

// When no camera is in the scene nothing of the world can be drawn: say so in the log and in a
// message on its own canvas, so the window is not just black. True when the notice was shown.
bool ShowNoCameraNotice(World& world, const std::string& sceneName);

// A message on a canvas of its own, above everything else (the object is called `name`).
void ShowScreenNotice(World& world, const std::string& name, const std::string& message);

} // namespace dz
