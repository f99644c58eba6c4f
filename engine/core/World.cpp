/*
 * Keeps the live object trees apart from dormant template trees, and drives the live ones through
 * creation, frame calls, destruction and scene changes. New or cloned objects get OnCreate and
 * OnEnable at once, while OnStart waits in a queue that RunFrame empties first thing. Deferred
 * destroys and scene loads are likewise queued and carried out near the end of RunFrame, after
 * rendering. Structural changes mark the call lists stale, and they are rebuilt before the next
 * walk. Callbacks may add, remove or switch off objects at nearly any point, hence the index
 * loops, the Ref look-ups and the repeated state checks.
 */
#include "engine/core/World.h"

#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "engine/core/RoutineScheduler.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace dz {
namespace {

World* gCurrent = nullptr;

// The same slack routines use: a delay of exactly N fixed frames fires on frame N.
constexpr double kTimeSlack = 1e-7;
// Guards against a component that creates a new object in every first-activation call.
constexpr int kMaxStartPasses = 64;

// Visits parents before children and cuts off a whole branch at its first inactive object. The
// child count is read afresh on each step because f may add children.
template <class F> void ForEachActiveInSubtree(GameObject& obj, F&& f) {
    if (!obj.activeInHierarchy())
        return;
    f(obj);
    for (size_t i = 0; i < obj.children().size(); ++i)
        ForEachActiveInSubtree(*obj.children()[i], f);
}

} // namespace

World* World::Current() {
    return gCurrent;
}

// Worlds nest: each remembers the one that was current and puts it back when destroyed, so they
// must be destroyed in reverse order of creation. The shared engine clock starts over here.
World::World() : scheduler(std::make_unique<RoutineScheduler>()) {
    previousCurrent = gCurrent;
    gCurrent = this;
    EngineClock() = Clock{};
}

// Live objects go first, while the scheduler still exists, since their OnDisable and OnDestroy
// calls may use it. The loop runs until roots is empty, so roots created by those calls are
// destroyed too. Templates are simply deleted, without lifecycle calls.
World::~World() {
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        (*it)->destroyPending = true;
    batchingDestroys = true;
    while (!roots.empty())
        DestroyNow(*roots.back());
    batchingDestroys = false;
    SweepRoutines();
    scheduler.reset();
    for (GameObject* t : templateRoots)
        delete t;
    templateRoots.clear();
    gCurrent = previousCurrent;
}

// ---- objects ----

GameObject& World::CreateObject(std::string_view name, GameObject* parent) {
    GameObject* obj = new GameObject(*this);
    obj->name = name;
    // A child of a template becomes a template itself, so a tree never mixes the two kinds here;
    // it is also not announced through onObjectCreated.
    if (parent && parent->templateObject) {
        obj->templateObject = true;
    }
    obj->parentObject = parent;
    if (parent) {
        parent->childList.push_back(obj);
        obj->inactiveAncestor = !parent->activeInHierarchy() && !parent->templateObject;
    } else {
        roots.push_back(obj);
    }
    MarkStructureChanged();
    if (onObjectCreated && !obj->templateObject)
        onObjectCreated(*obj);
    return *obj;
}

GameObject& World::CreateTemplateObject(std::string_view name, GameObject* parent) {
    GameObject* obj = new GameObject(*this);
    obj->name = name;
    obj->templateObject = true;
    obj->parentObject = parent;
    if (parent)
        parent->childList.push_back(obj);
    else
        templateRoots.push_back(obj);
    return *obj;
}

void World::DestroyImmediate(GameObject& object) {
    // Templates never came to life, so they get no OnDisable or OnDestroy. Detaching first keeps
    // the parent's or templateRoots' list from holding a deleted pointer.
    if (object.templateObject) {
        DetachFromParent(object);
        delete &object;
        return;
    }
    // Frame calls may be walking the call lists right now: the removed components leave them
    // (as empty entries until the next rebuild). Rare enough for a search.
    object.ForEachInSubtree([this](GameObject& o) {
        for (Component* c : o.componentList)
            for (std::vector<Component*>* list : {&fixedList, &updateList, &lateList})
                std::replace(list->begin(), list->end(), c, static_cast<Component*>(nullptr));
    });
    DestroyNow(object);
}

void World::BringToLife(const std::vector<GameObject*>& dormantRoots) {
    std::vector<GameObject*> living;
    for (GameObject* root : dormantRoots) {
        if (!root->templateObject || root->parentObject) {
            Log::Error("only a whole template-space root can be brought to life: " + root->Path());
            continue;
        }
        // Must come before templateObject is cleared: DetachFromParent uses that flag to choose
        // between templateRoots and roots, and would otherwise search the wrong list.
        DetachFromParent(*root);
        root->ForEachInSubtree([](GameObject& o) { o.templateObject = false; });
        roots.push_back(root);
        root->inactiveAncestor = false;
        root->PropagateActive(root->activeFlag);
        living.push_back(root);
    }
    MarkStructureChanged();
    // Every object is in place before any creation call runs, so those calls can find each other.
    for (GameObject* root : living)
        if (onObjectCreated)
            onObjectCreated(*root);
    for (GameObject* root : living)
        FinishCreation(*root);
}

namespace {

// Old-to-new handle pairs for one clone. Sort must run after the last pair is added and before
// Map, which does a binary search.
struct CloneMap {
    std::vector<std::pair<Handle, Handle>> pairs;
    // The index fills the high 32 bits, so pairs order by index and then generation: index 2,
    // generation 1 sorts after index 1 of whatever generation.
    static uint64_t Key(Handle h) { return (uint64_t(h.index) << 32) | h.generation; }
    void Sort() {
        std::sort(pairs.begin(), pairs.end(), [](auto& a, auto& b) { return Key(a.first) < Key(b.first); });
    }
    Handle Map(Handle h) const {
        auto it = std::lower_bound(pairs.begin(), pairs.end(), h,
                                   [](const auto& p, Handle x) { return Key(p.first) < Key(x); });
        // A handle outside the cloned tree comes back unchanged, so the copy goes on referring to
        // the same outside object as the original.
        return it != pairs.end() && it->first == h ? it->second : h;
    }
};

} // namespace

GameObject& World::Instantiate(const GameObject& original, GameObject* parent) {
    // Passes on the original's world pose, so a copy placed under another parent still appears
    // where the original stands.
    return Instantiate(original, original.transform.position(), original.transform.rotation(), parent);
}

GameObject* World::CloneTree(const GameObject& original, GameObject* parent, bool dormant) {
    CloneMap map;
    std::vector<Component*> copies;
    // Copy the tree without lifecycle calls; it comes to life once every reference is remapped.
    auto cloneTree = [&](auto& self, const GameObject& src, GameObject* dstParent) -> GameObject* {
        GameObject* dst = new GameObject(*this);
        dst->name = src.name;
        dst->tag = src.tag;
        dst->layerIndex = src.layerIndex;
        dst->activeFlag = src.activeFlag;
        dst->templateObject = dormant;
        // Written straight into the fields; a new transform starts dirty, so its world pose is
        // worked out on first read.
        dst->transform.localPos = src.transform.localPos;
        dst->transform.localRot = src.transform.localRot;
        dst->transform.localScl = src.transform.localScl;
        dst->parentObject = dstParent;
        map.pairs.emplace_back(src.GetHandle(), dst->GetHandle());
        dst->componentList.reserve(src.componentList.size());
        for (Component* c : src.componentList) {
            // Components awaiting destruction are not copied and get no pair, so a reference to
            // one still points at the original's component after remapping.
            if (c->destroyPending)
                continue;
            Component* copy = c->type->copy(*c);
            copy->owner = dst;
            copy->type = c->type;
            dst->componentList.push_back(copy);
            copies.push_back(copy);
            map.pairs.emplace_back(c->GetHandle(), copy->GetHandle());
        }
        dst->childList.reserve(src.childList.size());
        for (GameObject* child : src.childList)
            dst->childList.push_back(self(self, *child, dst));
        return dst;
    };
    GameObject* copy = cloneTree(cloneTree, original, parent);
    map.Sort();
    // Remapping waits until the whole tree is copied, because a component may refer to an object
    // that is cloned after it.
    const HandleRemap remap = [&map](Handle h) { return map.Map(h); };
    for (Component* c : copies) {
        void* target = c->type->target(c);
        for (const FieldInfo& f : c->type->fields)
            if (f.remap)
                f.remap(target, remap);
        // Entries in internalRefs are called without a check, so each needs a remap function;
        // ordinary fields may lack one.
        for (const FieldInfo& f : c->type->internalRefs)
            f.remap(target, remap);
    }
    // The copy is linked in last, so a walk of the scene cannot meet it half built. With a parent
    // given, dormant only sets the template flag; it chooses the list for roots alone.
    if (parent)
        parent->childList.push_back(copy);
    else
        (dormant ? templateRoots : roots).push_back(copy);
    return copy;
}

GameObject& World::CloneIntoTemplateSpace(const GameObject& original, GameObject* parent) {
    // A live parent is refused with a logged error, and the copy becomes a template root instead,
    // so the caller still gets a valid object.
    if (parent && !parent->templateObject) {
        Log::Error("a template-space clone needs a template-space parent: " + parent->Path());
        parent = nullptr;
    }
    return *CloneTree(original, parent, true);
}

GameObject& World::Instantiate(const GameObject& original, const glm::vec3& position,
                               const glm::quat& rotation, GameObject* parent) {
    // A live object cannot hang under a template, so such a parent is dropped without a message
    // and the copy becomes a scene root.
    if (parent && parent->templateObject)
        parent = nullptr;
    GameObject* copy = CloneTree(original, parent, false);
    // With an active copy under an inactive parent, inactiveAncestor is true and false is
    // propagated. FinishCreation then skips the tree, and OnCreate waits until
    // OnHierarchyActiveChanged switches it on.
    copy->inactiveAncestor = parent && !parent->activeInHierarchy();
    copy->PropagateActive(copy->activeFlag && !copy->inactiveAncestor);
    // The pose is in world space, so the parent must already be linked. Setting it before
    // FinishCreation lets OnCreate read the final position.
    copy->transform.SetPositionAndRotation(position, rotation);
    MarkStructureChanged();
    if (onObjectCreated)
        onObjectCreated(*copy);
    FinishCreation(*copy);
    return *copy;
}

GameObject* World::Instantiate(const Template* tpl, const glm::vec3& position, const glm::quat& rotation,
                               GameObject* parent) {
    if (!tpl || !tpl->root) {
        Log::Error(tpl ? "template '" + tpl->name + "' is empty" : std::string("no template to clone"));
        return nullptr;
    }
    return &Instantiate(*tpl->root, position, rotation, parent);
}

// Each component gets OnCreate and then OnEnable before the next one is handled, in scene order.
// Objects that are inactive are passed over and created when first activated.
void World::FinishCreation(GameObject& root) {
    ForEachActiveInSubtree(root, [this](GameObject& o) {
        for (size_t i = 0; i < o.componentList.size(); ++i) {
            Component* c = o.componentList[i];
            if (c->created || c->destroyPending)
                continue;
            c->created = true;
            c->OnCreate();
            // Checked again because OnCreate may have disabled the component, switched off its
            // object, destroyed it or already activated it.
            if (c->enabledFlag && o.activeInHierarchy() && !c->enabledCalled && !c->destroyPending)
                ActivateComponent(*c);
        }
    });
}

void World::ActivateComponent(Component& c) {
    if (c.enabledCalled)
        return;
    // Set before the call so that a nested activation does not run OnEnable twice. The same flag
    // makes OnDisable run just once for each OnEnable.
    c.enabledCalled = true;
    c.OnEnable();
    QueueStart(c);
}

void World::DeactivateComponent(Component& c) {
    if (!c.enabledCalled)
        return;
    c.enabledCalled = false;
    c.OnDisable();
}

void World::QueueStart(Component& c) {
    // OnStart runs once in a component's life, so disabling and enabling it again after that
    // queues nothing.
    if (c.started || c.startQueued)
        return;
    c.startQueued = true;
    startQueue.push_back(Ref<Component>(&c));
}

void World::OnHierarchyActiveChanged(GameObject& obj, bool nowActive) {
    MarkStructureChanged();
    if (nowActive) {
        // One walk in scene order: a parent is enabled before a child it never created.
        ForEachActiveInSubtree(obj, [this](GameObject& o) {
            for (size_t i = 0; i < o.componentList.size(); ++i) {
                Component* c = o.componentList[i];
                if (c->destroyPending)
                    continue;
                if (!c->created) {
                    c->created = true;
                    c->OnCreate();
                }
                if (c->enabledFlag && !c->destroyPending && o.activeInHierarchy())
                    ActivateComponent(*c);
            }
        });
        return;
    }
    bool routines = false;
    // Goes through inactive branches as well; DeactivateComponent ignores components whose
    // OnEnable has not run. The routineRefs check avoids a scheduler search when nothing in the
    // subtree owns a routine.
    obj.ForEachInSubtree([this, &routines](GameObject& o) {
        for (size_t i = 0; i < o.componentList.size(); ++i) {
            DeactivateComponent(*o.componentList[i]);
            routines |= o.componentList[i]->routineRefs > 0;
        }
    });
    // Routines stop with their owner's object.
    if (routines)
        scheduler->StopWhere([](const RoutineScheduler::Slot& s) {
            Component* owner = s.owner.Get();
            return !owner || !owner->gameObject().activeInHierarchy();
        });
}

void World::Destroy(GameObject& object, double delay) {
    if (object.templateObject) {
        Log::Error("templates are not destroyed through the scene: " + object.Path());
        return;
    }
    // Without a delay the object is flagged now but stays alive until the end of the frame. A due
    // time of -1 counts as already reached, whereas a delay of 0.5 at game time 2.0 gives 2.5 and
    // leaves the flag clear until then.
    if (delay <= 0)
        object.destroyPending = true;
    destroyQueue.push_back(
        {Ref<GameObject>(&object), {}, delay <= 0 ? -1.0 : EngineClock().gameTime + delay});
}

void World::Destroy(Component& component, double delay) {
    if (delay <= 0)
        component.destroyPending = true;
    destroyQueue.push_back(
        {{}, Ref<Component>(&component), delay <= 0 ? -1.0 : EngineClock().gameTime + delay});
}

void World::Clear() {
    // Also destroys roots marked to be kept across scene loads; templates stay.
    while (!roots.empty())
        DestroyNow(*roots.back());
    destroyQueue.clear();
}

void World::KeepOnSceneLoad(GameObject& object) {
    // The mark goes on the root because UnloadScene looks at roots alone; the whole tree around
    // the object therefore survives.
    GameObject& r = object.root();
    r.keepOnLoad = true;
}

void World::DetachFromParent(GameObject& obj) {
    auto& list =
        obj.parentObject ? obj.parentObject->childList : (obj.templateObject ? templateRoots : roots);
    list.Remove(&obj);
    obj.parentObject = nullptr;
    MarkStructureChanged();
}

void World::DestroyNow(GameObject& obj) {
    // The order matters: flag the entire subtree, then run every OnDisable, then every OnDestroy,
    // and free memory last. A component's OnDestroy can therefore still reach its siblings, parent
    // and children.
    obj.ForEachInSubtree([](GameObject& o) { o.destroyPending = true; });
    if (obj.activeInHierarchy()) {
        obj.ForEachInSubtree([this](GameObject& o) {
            for (size_t i = 0; i < o.componentList.size(); ++i)
                DeactivateComponent(*o.componentList[i]);
        });
    }
    obj.ForEachInSubtree([this](GameObject& o) {
        for (size_t i = 0; i < o.componentList.size(); ++i) {
            Component* c = o.componentList[i];
            c->destroyPending = true;
            // A component that was never created gets no OnDestroy, but the systems are told about
            // it all the same.
            if (c->created)
                c->OnDestroy();
            for (WorldSystem* s : systems)
                s->OnComponentDestroyed(*c);
        }
    });
    if (onObjectDestroyed)
        onObjectDestroyed(obj);
    // Counted after every OnDestroy, which may have started routines of its own.
    bool routines = false;
    obj.ForEachInSubtree([&routines](GameObject& o) {
        for (const Component* c : o.componentList)
            routines |= c->routineRefs > 0;
    });
    DetachFromParent(obj);
    delete &obj; // frees every handle: references to the subtree now read empty
    if (routines)
        SweepRoutines();
}

void World::SweepRoutines() {
    // During a mass destroy the search of the scheduler is put off, so that it runs once at the
    // end and not once per root.
    if (batchingDestroys) {
        routineSweepPending = true;
        return;
    }
    routineSweepPending = false;
    if (scheduler)
        scheduler->StopWhere([](const RoutineScheduler::Slot& s) { return !s.owner || !s.self; });
}

void World::DestroyComponentNow(Component& c) {
    c.destroyPending = true;
    DeactivateComponent(c);
    if (c.created)
        c.OnDestroy();
    for (WorldSystem* s : systems)
        s->OnComponentDestroyed(c);
    auto& list = c.owner->componentList;
    // The component must still be in its owner's list, since the result of the search is erased
    // unchecked.
    list.erase(std::find(list.begin(), list.end(), &c));
    MarkStructureChanged();
    // Read before the delete; the sweep comes after it because it recognises orphaned routines by
    // their emptied owner reference.
    const bool routines = c.routineRefs > 0;
    delete &c;
    if (routines)
        SweepRoutines();
}

void World::ProcessDestroys(bool) {
    const double now = EngineClock().gameTime;
    // OnDisable and OnDestroy may queue further destroys, and each pass picks up those already
    // due. What remains after the last pass waits for the next call.
    for (int pass = 0; pass < kMaxStartPasses; ++pass) {
        std::vector<PendingDestroy> due;
        for (size_t i = 0; i < destroyQueue.size();) {
            if (destroyQueue[i].due <= now + kTimeSlack) {
                due.push_back(destroyQueue[i]);
                // The last entry fills the gap and i stays put so that it is checked too. With A
                // due and B, C waiting, the queue becomes C, B; its order is not kept.
                destroyQueue[i] = destroyQueue.back();
                destroyQueue.pop_back();
            } else {
                ++i;
            }
        }
        if (due.empty())
            return;
        for (PendingDestroy& d : due) {
            // An entry queued twice, or whose parent went earlier in this batch, finds an empty
            // reference here and is skipped.
            if (GameObject* o = d.object.Get())
                DestroyNow(*o);
            else if (Component* c = d.component.Get())
                DestroyComponentNow(*c);
        }
    }
}

// ---- look-ups ----

GameObject* World::FindByName(std::string_view name, bool includeInactive) const {
    GameObject* found = nullptr;
    ForEachObject([&](GameObject& o) {
        // The walk is not cut short, so the test on found is what keeps the first match.
        if (!found && o.name == name && (includeInactive || o.activeInHierarchy()))
            found = &o;
    });
    return found;
}

GameObject* World::FindWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    ForEachObject([&](GameObject& o) {
        if (!found && o.tag == tag && o.activeInHierarchy())
            found = &o;
    });
    return found;
}

void World::FindAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
    ForEachObject([&](GameObject& o) {
        if (o.tag == tag && o.activeInHierarchy())
            out.push_back(&o);
    });
}

GameObject* World::FindByPath(std::string_view path) const {
    if (path.empty())
        return nullptr;
    // The first part picks the start and FindDescendant resolves the rest: "#hud/panel/icon"
    // starts at the first object tagged "hud" and looks up "panel/icon" below it. Unlike
    // FindWithTag, the tag search here accepts inactive objects. A path without '#' must begin
    // with the name of a root.
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    GameObject* start = nullptr;
    if (first.front() == '#') {
        std::string_view tag = first.substr(1);
        ForEachObject([&](GameObject& o) {
            if (!start && o.tag == tag)
                start = &o;
        });
    } else {
        for (GameObject* r : roots)
            if (r->name == first) {
                start = r;
                break;
            }
    }
    if (!start)
        return nullptr;
    return rest.empty() ? start : start->FindDescendant(rest);
}

// ---- systems ----

void World::AddSystem(WorldSystem* system) {
    // Adding a system twice has no effect, so its hooks run once. Just the pointer is kept: remove
    // a system before destroying it.
    if (std::find(systems.begin(), systems.end(), system) == systems.end())
        systems.push_back(system);
}

void World::RemoveSystem(WorldSystem* system) {
    systems.erase(std::remove(systems.begin(), systems.end(), system), systems.end());
}

// ---- routines and delayed calls ----

RoutineHandle World::StartRoutine(Component& owner, Routine routine, std::string_view name) {
    return scheduler->Start(owner, std::move(routine), name);
}

void World::StopRoutine(RoutineHandle h) {
    scheduler->Stop(h);
}

void World::StopRoutines(const Component& owner, std::string_view name) {
    scheduler->StopWhere(
        [&](const RoutineScheduler::Slot& s) { return s.owner.Get() == &owner && s.name == name; });
}

void World::StopAllRoutines(const Component& owner) {
    scheduler->StopWhere([&](const RoutineScheduler::Slot& s) { return s.owner.Get() == &owner; });
}

bool World::IsRoutineRunning(RoutineHandle h) const {
    return scheduler->IsRunning(h);
}
size_t World::LiveRoutineCount() const {
    return scheduler->LiveCount();
}

InvokeHandle World::Invoke(Component& owner, std::function<void()> fn, double delay, double repeat,
                           std::string_view name) {
    // A negative delay counts as zero. The frame number is stored so that a call made in frame 10
    // runs in frame 11 at the earliest, even with no delay.
    uint32_t id = nextInvokeId++;
    invokes.push_back({id, Ref<Component>(&owner), std::move(fn),
                       EngineClock().gameTime + std::max(0.0, delay), repeat, std::string(name),
                       EngineClock().frameCount});
    return InvokeHandle{id};
}

void World::CancelInvoke(InvokeHandle h) {
    // Clearing the owner is what cancels an entry. It is not erased here because RunInvokes may be
    // in the middle of walking the list; that method drops it later.
    for (InvokeEntry& e : invokes)
        if (e.id == h.id)
            e.owner.Reset();
}

void World::CancelInvokes(const Component& owner, std::string_view name) {
    // An empty name cancels all of the owner's calls, whereas StopRoutines compares the name
    // exactly.
    for (InvokeEntry& e : invokes)
        if (e.owner.Get() == &owner && (name.empty() || e.name == name))
            e.owner.Reset();
}

bool World::IsInvoking(const Component& owner, std::string_view name) const {
    for (const InvokeEntry& e : invokes)
        if (e.owner.Get() == &owner && (name.empty() || e.name == name))
            return true;
    return false;
}

bool World::IsInvoking(InvokeHandle h) const {
    for (const InvokeEntry& e : invokes)
        if (e.id == h.id)
            return static_cast<bool>(e.owner);
    return false;
}

void World::RunInvokes() {
    const Clock& clock = EngineClock();
    for (size_t i = 0; i < invokes.size(); ++i) {
        if (!invokes[i].owner || invokes[i].frameMade >= clock.frameCount)
            continue;
        if (invokes[i].due > clock.gameTime + kTimeSlack)
            continue;
        std::function<void()> fn = invokes[i].fn; // the call may add invokes
        // The entry is updated before fn runs, so a cancel from inside fn holds. The next time
        // counts from the due time, not from now, and there is one call per frame: due 1.0, repeat
        // 0.25 at game time 1.6 calls once and moves to 1.25, leaving the rest to later frames.
        if (invokes[i].repeat > 0)
            invokes[i].due += invokes[i].repeat;
        else
            invokes[i].owner.Reset();
        fn();
    }
    // Closes the gaps left by finished, cancelled or ownerless entries while keeping the order of
    // the others.
    size_t w = 0;
    for (size_t i = 0; i < invokes.size(); ++i) {
        if (invokes[i].owner) {
            if (w != i)
                invokes[w] = std::move(invokes[i]);
            ++w;
        }
    }
    invokes.resize(w);
}

// ---- the frame ----

void World::RebuildCallLists() {
    if (!callListsDirty)
        return;
    callListsDirty = false;
    fixedList.clear();
    updateList.clear();
    lateList.clear();
    for (GameObject* r : roots)
        ForEachActiveInSubtree(*r, [this](GameObject& o) {
            // Disabled components are listed too. ShouldCall filters them at call time, so their
            // enabled state can change without a rebuild.
            for (Component* c : o.componentList) {
                const uint32_t hooks = c->type->hooks;
                if (hooks & HookFixedStep)
                    fixedList.push_back(c);
                if (hooks & HookUpdate)
                    updateList.push_back(c);
                if (hooks & HookLateUpdate)
                    lateList.push_back(c);
            }
        });
}

namespace {
inline bool ShouldCall(const Component& c) {
    return c.isActiveAndEnabled();
}
} // namespace

void World::ProcessStarts() {
    for (int pass = 0; pass < kMaxStartPasses && !startQueue.empty(); ++pass) {
        startBuffer.clear();
        // OnStart may queue more components; those land in the emptied queue and are handled in
        // the next pass, not in the list being walked.
        startBuffer.swap(startQueue);
        for (Ref<Component>& ref : startBuffer) {
            Component* c = ref.Get();
            if (!c)
                continue;
            c->startQueued = false;
            if (c->started || !c->created || c->destroyPending || !c->isActiveAndEnabled())
                continue; // queued again when it is next switched on
            c->started = true;
            c->OnStart();
        }
    }
}

void World::RunFixedSteps() {
    Clock& clock = EngineClock();
    clock.fixedAccumulator += clock.deltaTimeExact;
    int steps = 0;
    // With a step of 0.02 and a frame of 0.05, two steps run and 0.01 carries over. The small
    // slack lets a sum that rounding left just short still count as a full step, which can push
    // the remainder slightly below zero; it is reset after the loop.
    while (clock.fixedAccumulator + 1e-9 >= clock.fixedDeltaTime && steps < 1000) {
        ++steps;
        clock.fixedAccumulator -= clock.fixedDeltaTime;
        clock.inFixedStep = true;
        RebuildCallLists();
        for (size_t i = 0; i < fixedList.size(); ++i) {
            // An entry may have been nulled by DestroyImmediate. A component created during this
            // frame is not started yet, so it gets no step.
            Component* c = fixedList[i];
            if (c && c->started && ShouldCall(*c))
                c->OnFixedStep();
        }
        for (size_t i = 0; i < systems.size(); ++i)
            systems[i]->OnPhysicsSimulate(*this, clock.fixedDeltaTime);
        // Fixed-step routines resume between simulation and notification, so they run before
        // systems report the results of the step.
        scheduler->ResumeFixedStep();
        for (size_t i = 0; i < systems.size(); ++i)
            systems[i]->OnPhysicsNotify(*this);
        clock.inFixedStep = false;
    }
    if (clock.fixedAccumulator < 0)
        clock.fixedAccumulator = 0;
    // Runs once per frame, even when no fixed step was due.
    for (size_t i = 0; i < systems.size(); ++i)
        systems[i]->OnPhysicsDone(*this);
}

void World::RunFrame(double realDeltaTime) {
    Clock& clock = EngineClock();
    if (!std::isfinite(realDeltaTime) || realDeltaTime < 0)
        realDeltaTime = 0;
    clock.realTime += realDeltaTime;
    // A real delta of 2.0 with a maximum of 0.25 and a time scale of 0.5 gives an unscaled delta
    // of 0.25 and a game delta of 0.125, while realTime still advances by 2.0.
    const double unscaled = std::min<double>(realDeltaTime, clock.maximumDeltaTime);
    clock.unscaledDeltaTime = static_cast<float>(unscaled);
    clock.unscaledTime += unscaled;
    clock.deltaTimeExact = unscaled * clock.timeScale;
    clock.deltaTime = static_cast<float>(clock.deltaTimeExact);
    // Compensated sum, so that after frame F at a fixed frame time dt game time reads (F + 1) * dt.
    const double y = clock.deltaTimeExact - clock.gameTimeCompensation;
    const double t = clock.gameTime + y;
    // What the addition really gained minus what it should have gained is the rounding error; the
    // next frame subtracts it from its delta.
    clock.gameTimeCompensation = (t - clock.gameTime) - y;
    clock.gameTime = t;
    ++clock.frameCount;

    for (size_t i = 0; i < systems.size(); ++i)
        systems[i]->OnFrameBegin(*this);
    ProcessStarts();    // 1
    RunFixedSteps();    // 2
    RebuildCallLists(); // 3
    for (size_t i = 0; i < updateList.size(); ++i) {
        Component* c = updateList[i];
        if (c && c->started && ShouldCall(*c))
            c->OnUpdate();
    }
    RunInvokes(); // 4
    scheduler->ResumeTimed(clock.gameTime, clock.frameCount);
    for (size_t i = 0; i < systems.size(); ++i) // 5
        systems[i]->OnAnimate(*this);
    // Updates, invokes, routines and animation may all have changed the structure, so the late
    // list is brought up to date first.
    RebuildCallLists();
    for (size_t i = 0; i < lateList.size(); ++i) {
        Component* c = lateList[i];
        if (c && c->started && ShouldCall(*c))
            c->OnLateUpdate();
    }
    for (size_t i = 0; i < systems.size(); ++i) // 6
        systems[i]->OnRender(*this);
    scheduler->ResumeEndOfFrame();
    ProcessDestroys(true); // 7
    // A plain load requested in frame 10 happens at the end of frame 10; an asynchronous one uses
    // up its delay there and happens at the end of frame 11.
    if (scenePending && pendingLoadDelay > 0) {
        --pendingLoadDelay;
    } else if (scenePending) {
        // Cleared, and the name copied, before unloading: callbacks during the unload or load may
        // request another scene, and that request must survive for a later frame.
        scenePending = false;
        std::string file = pendingScene;
        if (pendingSceneIndex >= 0)
            file = sceneFiles[pendingSceneIndex];
        UnloadScene();
        DoLoad(file);
    }
    for (size_t i = 0; i < systems.size(); ++i)
        systems[i]->OnFrameEnd(*this);
}

// ---- scenes ----

void World::LoadScene(int index) {
    // A bad index is logged and leaves an earlier request standing; a valid one replaces it.
    if (index < 0 || index >= static_cast<int>(sceneFiles.size())) {
        Log::Error("no scene with index " + std::to_string(index) + " (the scene list has " +
                   std::to_string(sceneFiles.size()) + ")");
        return;
    }
    scenePending = true;
    pendingLoadDelay = 0;
    pendingSceneIndex = index;
    pendingScene.clear();
}

void World::LoadSceneAsync(int index) {
    LoadScene(index);
    if (scenePending && pendingSceneIndex == index)
        pendingLoadDelay = 1;
}

int World::SceneIndexOf(std::string_view nameOrFile) const {
    // Matches the bare file name or the exact entry: "scenes/Menu.scene" is found by "Menu" too.
    // If two entries share a name, the first wins.
    for (size_t i = 0; i < sceneFiles.size(); ++i)
        if (std::filesystem::path(sceneFiles[i]).stem().string() == nameOrFile || sceneFiles[i] == nameOrFile)
            return static_cast<int>(i);
    return -1;
}

std::string World::SceneFileOf(std::string_view nameOrFile) const {
    const int i = SceneIndexOf(nameOrFile);
    return i >= 0 ? sceneFiles[i] : std::string(nameOrFile);
}

void World::LoadScene(std::string_view nameOrFile) {
    if (const int i = SceneIndexOf(nameOrFile); i >= 0) {
        LoadScene(i);
        return;
    }
    // A name missing from the scene list is taken as a file; index -1 tells RunFrame to use
    // pendingScene.
    scenePending = true;
    pendingLoadDelay = 0;
    pendingSceneIndex = -1;
    pendingScene = std::string(nameOrFile);
}

bool World::LoadSceneNow(const std::string& file) {
    // The old scene is gone even if the load then fails and false is returned.
    UnloadScene();
    return DoLoad(file);
}

void World::UnloadScene() {
    for (size_t i = 0; i < systems.size(); ++i)
        systems[i]->OnSceneUnload(*this);
    // Collected first because DestroyNow removes entries from roots.
    std::vector<GameObject*> doomed;
    for (GameObject* r : roots)
        if (!r->keepOnLoad)
            doomed.push_back(r);
    batchingDestroys = true;
    for (GameObject* r : doomed)
        DestroyNow(*r);
    batchingDestroys = false;
    if (routineSweepPending)
        SweepRoutines();
    // Delayed destroys aimed at kept objects stay queued; those whose target is gone are dropped.
    destroyQueue.erase(std::remove_if(destroyQueue.begin(), destroyQueue.end(),
                                      [](const PendingDestroy& d) { return !d.object && !d.component; }),
                       destroyQueue.end());
}

void World::SetActiveScene(const std::string& file) {
    activeSceneIndex = -1;
    for (size_t i = 0; i < sceneFiles.size(); ++i)
        if (sceneFiles[i] == file)
            activeSceneIndex = static_cast<int>(i);
    activeSceneName = std::filesystem::path(file).stem().string();
}

bool World::DoLoad(const std::string& file) {
    if (!sceneLoader) {
        Log::Error("no scene loader is set; cannot load " + file);
        return false;
    }
    // Set before the loader runs, so calls made during loading already see the new scene's name
    // and index. This stays so when the loader fails, but OnSceneLoaded is then not sent.
    SetActiveScene(file);
    if (!sceneLoader(*this, file))
        return false;
    for (size_t i = 0; i < systems.size(); ++i)
        systems[i]->OnSceneLoaded(*this);
    return true;
}

} // namespace dz
