/*
 * Turns scene and template JSON into object trees in a world. A Builder works in two passes: it
 * first creates every object and component while queueing the field values, then sets the queued
 * fields, so a reference may name an object that comes later in the file. A template named in the
 * JSON is loaded through the asset registry, which runs a Builder of its own, and its root is then
 * cloned. A scene is brought to life only after both passes succeed; on failure the roots built so
 * far are destroyed. Install registers the template loader, so it has to run before anything that
 * uses a template.
 */
#include "engine/scene/SceneLoader.h"

#include "engine/core/Asset.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/math/Rotation.h"
#include "engine/scene/DataPaths.h"
#include "engine/scene/ValueJson.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace dz {
using nlohmann::json;

namespace {

// Depth counts from 0 at a root, so level 128 still loads and level 129 fails. Each template file
// starts again at 0, since it is built by its own Builder.
constexpr int kMaxDepth = 128;

// Templates being loaded right now, to catch a template that contains itself.
std::vector<std::string>& TemplateStack() {
    static std::vector<std::string> stack;
    return stack;
}

// Searched in order and the first folder with the file wins, so a template in an added folder
// cannot replace one of the same name in data/templates.
std::vector<std::string>& TemplateFolders() {
    static std::vector<std::string> folders{"data/templates"};
    return folders;
}

bool ReadSceneJson(const std::string& file, json& out, std::string& error) {
    return ReadJsonFile(DataPath(file), RelativeToRoot(file), out, error);
}

// Splits "Camera#1" into the type and the index among components of that type.
bool ParseComponentKey(const std::string& key, const TypeInfo*& type, int& index, std::string& error) {
    std::string name = key;
    index = 0;
    if (size_t hash = key.find('#'); hash != std::string::npos) {
        name = key.substr(0, hash);
        const std::string digits = key.substr(hash + 1);
        // At most three digits are taken, which keeps std::stoi from overflowing. "Camera#1" gives
        // the type "Camera" and index 1, "Camera" alone means index 0, and "Camera#" or
        // "Camera#1000" is an error.
        if (digits.empty() || digits.size() > 3 ||
            digits.find_first_not_of("0123456789") != std::string::npos) {
            error = "bad component index in '" + key + "'";
            return false;
        }
        index = std::stoi(digits);
    }
    // Pseudo types pass here although BuildComponent refuses them, so an override may name one
    // while a 'components' entry may not.
    type = TypeRegistry::Get().Find(name);
    if (!type) {
        error = "unknown component '" + name + "'";
        return false;
    }
    return true;
}

// Builds the contents of one file. Call BuildObject for each root, then ResolveFields once; after
// a failure in either, call DiscardAll, because dropping the Builder does not destroy what it
// made. The JSON must stay alive and unchanged until ResolveFields is done, since the queue points
// into it.
class Builder {
public:
    Builder(World& world, std::string label) : world(world), label(std::move(label)) {}

    // Builds one object (and its subtree) in template space.
    GameObject* BuildObject(const json& j, GameObject* parent, const std::string& parentPath, int depth) {
        const std::string where = parentPath.empty() ? std::string("(root)") : parentPath;
        if (!j.is_object())
            return Fail("object under '" + where + "': expected a JSON object");
        if (depth > kMaxDepth)
            return Fail("object under '" + where + "': hierarchy deeper than " + std::to_string(kMaxDepth));
        static const char* known[] = {"name",       "tag",      "layer",    "active",   "transform",
                                      "components", "children", "template", "overrides"};
        // Unknown keys are refused before any object is made, so a misspelt key stops the load
        // instead of being ignored.
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool ok = false;
            for (const char* k : known)
                ok = ok || it.key() == k;
            if (!ok)
                return Fail("object under '" + where + "': unknown key '" + it.key() + "'");
        }
        GameObject* obj = nullptr;
        // An instance starts as a clone of the template's root, with the template's own fields
        // already set. The keys below then change that clone or add to it, and the shared template
        // stays as it was.
        if (auto t = j.find("template"); t != j.end()) {
            if (!t->is_string())
                return Fail("object under '" + where + "': 'template' must be a template name");
            std::string error;
            Template* tpl = SceneLoader::LoadTemplate(t->get<std::string>(), error);
            if (!tpl)
                return Fail("object under '" + where + "': " + error);
            obj = &world.CloneIntoTemplateSpace(*tpl->root, parent);
        } else {
            obj = &world.CreateTemplateObject("", parent);
        }
        // Recorded as soon as it exists, so that DiscardAll finds the root even when one of the
        // checks below fails.
        if (!parent)
            roots.push_back(obj);
        if (auto n = j.find("name"); n != j.end()) {
            if (!n->is_string())
                return Fail("object under '" + where + "': 'name' must be a string");
            obj->name = n->get<std::string>();
        } else if (!j.contains("template")) {
            // Only a template instance may go without a 'name'; the path below then uses the name
            // its clone came with.
            return Fail("object under '" + where + "': every object needs a 'name'");
        }
        const std::string path = parentPath.empty() ? obj->name : parentPath + "/" + obj->name;
        if (auto v = j.find("tag"); v != j.end()) {
            if (!v->is_string())
                return Fail("object '" + path + "': 'tag' must be a string");
            obj->tag = v->get<std::string>();
        }
        if (auto v = j.find("layer"); v != j.end()) {
            // Stays -1 when the value is neither an integer in range nor a string, so one check
            // below covers wrong types, out-of-range numbers and names that give no valid layer.
            int layer = -1;
            if (int64_t n; JsonInteger(*v, 0, kLayerCount - 1, n))
                layer = static_cast<int>(n);
            else if (v->is_string())
                layer = LayerFromName(v->get<std::string>());
            if (layer < 0 || layer >= kLayerCount)
                return Fail("object '" + path + "': 'layer' must be 0..31 or a layer name");
            obj->SetLayer(layer);
        }
        if (auto v = j.find("active"); v != j.end()) {
            if (!v->is_boolean())
                return Fail("object '" + path + "': 'active' must be true or false");
            obj->SetActive(v->get<bool>());
        }
        if (auto v = j.find("transform"); v != j.end() && !ApplyTransform(*obj, *v, path))
            return nullptr;
        if (auto v = j.find("components"); v != j.end()) {
            if (!v->is_array())
                return Fail("object '" + path + "': 'components' must be an array");
            // Components are added to those a template instance already has; they do not replace
            // them. To change an existing one, use 'overrides'.
            for (const json& c : *v)
                if (!BuildComponent(*obj, c, path))
                    return nullptr;
        }
        if (auto v = j.find("children"); v != j.end()) {
            if (!v->is_array())
                return Fail("object '" + path + "': 'children' must be an array");
            for (const json& c : *v)
                if (!BuildObject(c, obj, path, depth + 1))
                    return nullptr;
        }
        // Overrides come last because fields are set in queue order and the last value wins. If a
        // child instance sets a field of its own to 60 and the instance above it overrides the
        // same field with 75, 60 is set first and 75 after it. Coming after the children also lets
        // an override reach objects this file added.
        if (auto v = j.find("overrides"); v != j.end()) {
            if (!j.contains("template"))
                return Fail("object '" + path + "': 'overrides' only apply to a template instance");
            if (!QueueOverrides(*obj, *v, path))
                return nullptr;
        }
        return obj;
    }

    // Sets every queued field; references can point anywhere in what this file built.
    bool ResolveFields() {
        // Stops at the first field that fails and leaves the earlier ones set, so the caller has
        // to discard the objects. A queued object that no longer exists is skipped without an
        // error.
        for (const PendingField& p : pending) {
            GameObject* obj = p.object.Get();
            if (!obj)
                continue;
            Component* comp = nullptr;
            // The component is looked up by type and index only now. An override of a component
            // the object lacks therefore passes QueueOverrides and is reported here.
            void* target = FieldTarget(*obj, *p.type, p.index, &comp);
            if (!target)
                return Fail(Context(p) + ": the object has no such component"), false;
            std::string error;
            Value v;
            // Lets JsonToValue turn an object path in the JSON into a handle. By now every object
            // of the file exists, so the order in the file does not matter.
            PathResolver resolver = [this, obj](std::string_view path, Handle& out, std::string& e) {
                return Resolve(path, *obj, out, e);
            };
            if (!JsonToValue(*p.value, p.field->desc, resolver, v, error) || !p.field->set(target, v, error))
                return Fail(Context(p) + ": " + error), false;
            // A misspelt handler would reach nobody and say nothing: say it once, at load.
            if (const std::string* name = v.As<std::string>(); p.field->namesMessage && name &&
                                                               !name->empty() &&
                                                               !TypeRegistry::Get().AnyTypeReceives(*name))
                Log::Error(label + ": " + Context(p) + ": no component type receives the message '" + *name +
                           "'");
        }
        // The entries point into the caller's JSON, which may be gone after this call.
        pending.clear();
        return true;
    }

    // Destroys the roots in reverse order of creation and forgets them, so a second call does
    // nothing.
    void DiscardAll() {
        for (auto it = roots.rbegin(); it != roots.rend(); ++it)
            world.DestroyImmediate(**it);
        roots.clear();
    }

    const std::vector<GameObject*>& Roots() const { return roots; }
    const std::string& Error() const { return error; }

private:
    // One field value waiting for ResolveFields. 'value' points into the JSON document and is not
    // a copy; 'path' is kept only for messages.
    struct PendingField {
        Ref<GameObject> object;
        std::string path;
        const TypeInfo* type;
        int index;
        const FieldInfo* field;
        const json* value;
    };

    // Keeps the first error, which is closest to the cause, and ignores later ones. It returns
    // nullptr so that functions returning a pointer can return the call directly; those returning
    // bool write "Fail(...), false", because nullptr does not convert to bool in a return.
    std::nullptr_t Fail(const std::string& what) {
        if (error.empty())
            error = label + ": " + what;
        return nullptr;
    }

    // Names the component the way an override key would: index 0 gives "Camera", index 1 gives
    // "Camera#1".
    std::string Context(const PendingField& p) const {
        std::string key = p.type->name + (p.index ? "#" + std::to_string(p.index) : std::string());
        return "object '" + p.path + "', component '" + key + "', field '" + p.field->name + "'";
    }

    // Sets only the parts that are present, so a template instance with just a 'position' keeps
    // the rotation and scale of its clone.
    bool ApplyTransform(GameObject& obj, const json& t, const std::string& path) {
        if (!t.is_object())
            return Fail("object '" + path + "': 'transform' must be an object"), false;
        for (auto it = t.begin(); it != t.end(); ++it) {
            const std::string& key = it.key();
            const json& v = it.value();
            // Succeeds only for an array of exactly n numbers that JsonFloat accepts. On failure
            // 'out' may be partly filled, so it is used only after a true result.
            auto numbers = [&](size_t n, glm::vec4& out) {
                if (!v.is_array() || v.size() != n)
                    return false;
                for (size_t i = 0; i < n; ++i)
                    if (!JsonFloat(v[i], out[static_cast<int>(i)]))
                        return false;
                return true;
            };
            glm::vec4 x(0);
            if (key == "position" && numbers(3, x)) {
                obj.transform.SetLocalPosition(glm::vec3(x));
            } else if (key == "rotation" && v.is_array() && v.size() == 3 && numbers(3, x)) {
                obj.transform.SetLocalRotation(EulerToQuat(glm::vec3(x)));
            } else if (key == "rotation" && numbers(4, x)) {
                // The file gives x, y, z, w but the glm constructor takes w first: [0, 0, 0, 1]
                // becomes quat(1, 0, 0, 0), no rotation. The values are passed on as given,
                // without normalising them here.
                obj.transform.SetLocalRotation(glm::quat(x.w, x.x, x.y, x.z));
            } else if (key == "scale" && numbers(3, x)) {
                obj.transform.SetLocalScale(glm::vec3(x));
            } else if (key == "position" || key == "scale") {
                // Reached only when the key is right but its numbers were refused above, so the
                // message is about the value.
                return Fail("object '" + path + "': transform '" + key +
                            "' must be [x, y, z] of finite numbers"),
                       false;
            } else if (key == "rotation") {
                return Fail("object '" + path +
                            "': transform 'rotation' must be Euler degrees [x, y, z] or [x, y, z, w]"),
                       false;
            } else {
                return Fail("object '" + path + "': transform has unknown key '" + key + "'"), false;
            }
        }
        return true;
    }

    // Adds the component and sets 'enabled' at once, but only queues its fields, as they may refer
    // to objects not built yet.
    bool BuildComponent(GameObject& obj, const json& c, const std::string& path) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
            return Fail("object '" + path + "': each component needs a 'type' name"), false;
        const std::string typeName = c["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::Get().Find(typeName);
        if (!type || type->pseudo)
            return Fail("object '" + path + "': unknown component '" + typeName + "'"), false;
        for (auto it = c.begin(); it != c.end(); ++it)
            if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields")
                return Fail("object '" + path + "', component '" + typeName + "': unknown key '" + it.key() +
                            "'"),
                       false;
        // The new component's index is the number of components of exactly this type already on
        // the object, so it must be counted before the add. If a template brought one Camera, a
        // Camera added here gets index 1 and its fields go to that one. Derived types do not
        // count.
        int index = 0;
        for (Component* existing : obj.components())
            index += type->isInstance(existing) && &existing->Type() == type ? 1 : 0;
        Component* comp = obj.AddComponent(*type);
        if (!comp)
            return Fail("object '" + path + "': cannot add '" + typeName + "'"), false;
        if (auto e = c.find("enabled"); e != c.end()) {
            if (!e->is_boolean())
                return Fail("object '" + path + "', component '" + typeName +
                            "': 'enabled' must be true or false"),
                       false;
            comp->SetEnabled(e->get<bool>());
        }
        if (auto f = c.find("fields"); f != c.end())
            return QueueFields(obj, *type, index, *f, path);
        return true;
    }

    // Field names are checked here, but values only in ResolveFields. Used for new components as
    // well as overrides, so both follow the same rules and share one queue.
    bool QueueFields(GameObject& obj, const TypeInfo& type, int index, const json& fields,
                     const std::string& path) {
        const std::string key = type.name + (index ? "#" + std::to_string(index) : std::string());
        if (!fields.is_object())
            return Fail("object '" + path + "', component '" + key + "': 'fields' must be an object"), false;
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            const FieldInfo* field = type.FindField(it.key());
            if (!field)
                return Fail("object '" + path + "', component '" + key + "', field '" + it.key() +
                            "': no such field"),
                       false;
            pending.push_back({Ref<GameObject>(&obj), path, &type, index, field, &it.value()});
        }
        return true;
    }

    // Maps an object path below the instance to component keys and their fields. With {"Mast/Top":
    // {"Camera#1": {...}}} the fields go to the second Camera of the object at "Mast/Top"; an
    // empty path means the instance itself.
    bool QueueOverrides(GameObject& instance, const json& overrides, const std::string& path) {
        if (!overrides.is_object())
            return Fail("object '" + path + "': 'overrides' must map object paths to components"), false;
        for (auto it = overrides.begin(); it != overrides.end(); ++it) {
            GameObject* target = it.key().empty() ? &instance : instance.FindDescendant(it.key());
            const std::string targetPath = it.key().empty() ? path : path + "/" + it.key();
            if (!target)
                return Fail("object '" + path + "': override of '" + it.key() +
                            "': the template has no such object"),
                       false;
            if (!it.value().is_object())
                return Fail("object '" + targetPath + "': an override maps component names to fields"), false;
            for (auto c = it.value().begin(); c != it.value().end(); ++c) {
                const TypeInfo* type = nullptr;
                int index = 0;
                std::string error;
                if (!ParseComponentKey(c.key(), type, index, error))
                    return Fail("object '" + targetPath + "': " + error), false;
                if (!QueueFields(*target, *type, index, c.value(), targetPath))
                    return false;
            }
        }
        return true;
    }

    // Finds the object a reference names, trying this file's roots in order before the rest of the
    // world, so a file's own objects win over others with the same path. "#Player/Hand" looks for
    // the first object tagged "Player" in a root's subtree and then for "Hand" below it; if that
    // fails, the next root is tried.
    bool Resolve(std::string_view path, GameObject& from, Handle& out, std::string& e) {
        (void)from;
        if (path.empty()) {
            e = "empty path";
            return false;
        }
        GameObject* found = nullptr;
        const bool byTag = path.front() == '#';
        const size_t slash = path.find('/');
        const std::string_view first = path.substr(0, slash);
        const std::string_view rest =
            slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        for (GameObject* root : roots) {
            if (found)
                break;
            if (byTag) {
                root->ForEachInSubtree([&](GameObject& o) {
                    if (!found && o.tag == first.substr(1))
                        found = &o;
                });
                if (found && !rest.empty())
                    found = found->FindDescendant(rest);
            } else if (root->name == first) {
                found = rest.empty() ? root : root->FindDescendant(rest);
            } else {
                // The path need not start at a root: when the root's name is not the first part,
                // the whole path is looked up below that root.
                found = root->FindDescendant(path);
            }
        }
        if (!found)
            found = world.FindByPath(path);
        if (!found) {
            e = "no object at path '" + std::string(path) + "'";
            return false;
        }
        out = found->GetHandle();
        return true;
    }

    World& world;
    std::string label;
    std::vector<GameObject*> roots;
    std::vector<PendingField> pending;
    std::string error;
};

// The asset loader for templates: checks the name, finds the file and builds it into the current
// world, because a loader is given no world. The finished root stays in template space and is
// never brought to life here; only its clones are used.
std::unique_ptr<Asset> LoadTemplateAsset(const std::string& name, std::string& error) {
    World* world = World::Current();
    if (!world) {
        error = "no world to load template '" + name + "' into";
        return nullptr;
    }
    auto& stack = TemplateStack();
    // A name still on the stack is being built further up this same call chain. If A holds B and B
    // holds A, the message reads "A -> B -> A".
    for (const std::string& s : stack)
        if (s == name) {
            std::string cycle;
            for (const std::string& t : stack)
                cycle += t + " -> ";
            error = "template cycle: " + cycle + name;
            return nullptr;
        }
    // Keeps the name a path below the template folders; a subfolder such as "props/crate" is
    // allowed.
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') {
        error = "bad template name '" + name + "'";
        return nullptr;
    }
    std::string file;
    for (const std::string& folder : TemplateFolders()) {
        std::error_code ec;
        if (std::filesystem::exists(DataPath(folder + "/" + name + ".json"), ec)) {
            file = folder + "/" + name + ".json";
            break;
        }
    }
    if (file.empty()) {
        error = "no template named '" + name + "' (looked for data/templates/" + name + ".json)";
        return nullptr;
    }
    // Declared before the Builder so that it outlives the queue, which points into it.
    json doc;
    if (!ReadSceneJson(file, doc, error))
        return nullptr;
    // Must be matched by the pop below, which both failures and caught exceptions reach. A name
    // left behind would make every later load of this template report a cycle.
    stack.push_back(name);
    Builder b(*world, file);
    GameObject* root = nullptr;
    try {
        root = b.BuildObject(doc, nullptr, "", 0);
        if (root && !b.ResolveFields())
            root = nullptr;
    } catch (const std::exception& e) {
        // Nothing a template holds may escape as an exception: it becomes this template's error.
        root = nullptr;
        // An error the Builder already recorded says more about the place than the exception text,
        // so it is preferred.
        if (b.Error().empty())
            error = file + ": " + e.what();
    }
    stack.pop_back();
    if (!root) {
        if (error.empty())
            error = b.Error();
        b.DiscardAll();
        return nullptr;
    }
    auto tpl = std::make_unique<Template>();
    tpl->root = Ref<GameObject>(root);
    return tpl;
}

} // namespace

// The folder is relative to the data root unless absolute, and is searched after those already
// listed.
void SceneLoader::AddTemplateFolder(const std::string& folder) {
    TemplateFolders().push_back(folder);
}

// The cast relies on the loader that Install registers for this kind, which produces Template
// objects. A failed load gives null and fills 'error'.
Template* SceneLoader::LoadTemplate(const std::string& name, std::string& error) {
    return static_cast<Template*>(AssetRegistry::Get().Load(Template::kKind, name, error));
}

// Loads all of the scene or none of it: on any failure the objects made so far are destroyed and
// 'error' says why.
bool SceneLoader::LoadSceneJson(World& world, const json& scene, const std::string& label,
                                std::string& error) {
    Builder b(world, label);
    try {
        if (!scene.is_object() || !scene.contains("objects") || !scene["objects"].is_array()) {
            error = label + ": a scene is an object with an 'objects' array";
            return false;
        }
        // 'name' is accepted but not read here.
        for (auto it = scene.begin(); it != scene.end(); ++it)
            if (it.key() != "objects" && it.key() != "name") {
                error = label + ": unknown key '" + it.key() + "'";
                return false;
            }
        bool ok = true;
        for (const json& o : scene["objects"])
            if (!b.BuildObject(o, nullptr, "", 0)) {
                ok = false;
                break;
            }
        // Runs once after all the roots are built, so objects in different trees of the scene can
        // refer to each other.
        if (ok)
            ok = b.ResolveFields();
        if (!ok) {
            error = b.Error();
            b.DiscardAll();
            return false;
        }
    } catch (const std::exception& e) {
        error = label + ": " + e.what();
        b.DiscardAll();
        return false;
    }
    // Comes last so that no object comes to life with unset fields or in a scene that then fails
    // to load.
    world.BringToLife(b.Roots());
    return true;
}

// 'label' stands in for a file name at the start of error messages.
bool SceneLoader::LoadSceneText(World& world, const std::string& text, const std::string& label,
                                std::string& error) {
    json doc;
    if (!ParseJsonText(text, label, doc, error))
        return false;
    return LoadSceneJson(world, doc, label, error);
}

bool SceneLoader::LoadSceneFile(World& world, const std::string& file, std::string& error) {
    json doc;
    if (!ReadSceneJson(file, doc, error))
        return false;
    return LoadSceneJson(world, doc, RelativeToRoot(file), error);
}

// Use 'files' only after a true result: an entry that is not a string ends the read with the
// entries before it already added.
bool SceneLoader::ReadSceneList(std::vector<std::string>& files, std::string& error) {
    json list;
    if (!ReadSceneJson("data/scenes.json", list, error))
        return false;
    if (!list.is_object() || !list.contains("scenes") || !list["scenes"].is_array()) {
        error = "data/scenes.json: expected {\"scenes\": [file, ...]}";
        return false;
    }
    files.clear();
    for (const json& f : list["scenes"]) {
        if (!f.is_string()) {
            error = "data/scenes.json: every scene is a file path";
            return false;
        }
        files.push_back(f.get<std::string>());
    }
    return true;
}

// The loaders are set before the list is read, so when data/scenes.json is bad this logs the error
// and returns false, but a scene can still be loaded by its file name.
bool SceneLoader::Install(World& world) {
    AssetRegistry::Get().SetLoader(Template::kKind, LoadTemplateAsset);
    world.SetSceneLoader([](World& w, const std::string& file) {
        std::string error;
        if (!LoadSceneFile(w, file, error)) {
            Log::Error("scene load failed: " + error);
            return false;
        }
        return true;
    });
    std::vector<std::string> files;
    std::string error;
    if (!ReadSceneList(files, error)) {
        Log::Error(error);
        return false;
    }
    world.SetSceneList(std::move(files));
    return true;
}

} // namespace dz
