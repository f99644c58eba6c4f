#pragma once
// A careful player for the mission map, on top of PlayBot: it reads the world as a player reads
// the screen and the map (where the soldiers stand and whether a line of sight reaches them,
// where the car and the helicopter are, the ways round walls as the navigation mesh knows them,
// its own health) and answers with input only. It opens the canopy on a drop, gets into the
// level's car and drives it along a road, gets out short of the fight, then clears the group:
// it shoots the nearest soldier it can see (a moment after it shows), crouches where it stands
// while hurt, and when it sees none goes round to a place the nearest soldier left shows from
// (a doorway, a window, a corner). Then it walks to the helicopter and gets in.

#include "engine/agents/SoldierAgent.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/Physics.h"
#include "game/player/HealthControllerPlayer.h"
#include "game/player/PlayerController.h"
#include "tests/game/flow/PlayBot.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdio>
#include <optional>
#include <set>

namespace dz::test {

class MissionBot : public PlayBot {
public:
    explicit MissionBot(Controls& c) : PlayBot(c), c(c) {}
    ~MissionBot() { dtFreeNavMeshQuery(query); }
    MissionBot(const MissionBot&) = delete;
    MissionBot& operator=(const MissionBot&) = delete;

    int frames = 0;                // frames run through this bot's own loops, for the log
    double reactionSeconds = 0.33; // in sight this long before the first shot at a soldier
    float hurtBelow = 100.0f;      // hit points under which it fights crouched and waits in cover
    bool verbose = false;

    GameObject* Find(const std::string& path) { return W().FindByPath(path); }
    float Health() {
        GameObject* p = Player();
        Ref<HealthControllerPlayer> h = p ? p->GetComponent<HealthControllerPlayer>() : nullptr;
        return h ? h->hitPoints : 0.0f;
    }
    bool Alive() { return Player() && Player()->activeInHierarchy() && Health() > 0.0f; }
    glm::vec3 Feet() { return Player()->transform.position(); }

    // --- the drop ---------------------------------------------------------------------------

    // Falls a while, opens the canopy (Jump), glides and lands.
    bool Drop(int maxFrames) {
        Step(100);
        Tap("Space", 2);
        for (int i = 0; i < maxFrames; ++i) {
            Step(1);
            if (Ref<PlayerController> pc = Player()->GetComponent<PlayerController>(); pc && pc->grounded)
                return true;
        }
        return false;
    }

    // --- the car ----------------------------------------------------------------------------

    // Gets into the car from the side nearer the player.
    bool BoardCar(GameObject& car) {
        glm::vec3 side = car.transform.right() * 2.5f;
        if (glm::dot(side, Feet() - car.transform.position()) < 0.0f)
            side = -side;
        if (!Board(car, side, -15.0f))
            return false;
        Step(30);
        Ref<UseVehicleNew2> use = car.GetComponentInChildren<UseVehicleNew2>();
        return use && use->inCar;
    }

    // Drives through the points in order (steering for the next, slowing into turns), brakes
    // to a stop at the last one and gets out (E held past the entry time).
    bool Drive(GameObject& car, const std::vector<glm::vec2>& route, int maxFrames) {
        Ref<RaycastCar> rc = car.GetComponentInChildren<RaycastCar>();
        if (!rc)
            return false;
        size_t next = 0;
        const double start = Time::GameTime();
        for (int i = 0; i < maxFrames && next < route.size(); ++i) {
            const glm::vec3 at = rc->transform().position();
            const glm::vec2 to = route[next] - glm::vec2(at.x, at.z);
            const float dist = glm::length(to);
            const bool last = next + 1 == route.size();
            if (dist < (last ? 4.0f : 7.0f)) {
                ++next;
                continue;
            }
            const float turn =
                WrapDegrees(HeadingOf({to.x, 0.0f, to.y}) - HeadingOf(rc->transform().forward()));
            const float wanted =
                last ? std::min(12.0f, 1.0f + dist * 0.6f) : (std::fabs(turn) > 30 ? 6.0f : 12.0f);
            Hold("A", turn < -4.0f);
            Hold("D", turn > 4.0f);
            Hold("W", rc->speed < wanted - 0.5f);
            Hold("S", rc->speed > wanted + 2.0f);
            Step(1);
        }
        Hold("A", false), Hold("D", false), Hold("W", false);
        Hold("S", true);
        for (int k = 0; k < 60 * 8 && std::fabs(rc->speed) > 0.3f; ++k)
            Step(1);
        Hold("S", false);
        Step(20);
        if (verbose)
            std::printf("drove to (%.1f, %.1f) in %.1f s\n", rc->transform().position().x,
                        rc->transform().position().z, Time::GameTime() - start);
        Hold("E", true);
        Step(40);
        Hold("E", false);
        Step(20);
        Ref<UseVehicleNew2> use = car.GetComponentInChildren<UseVehicleNew2>();
        return next == route.size() && use && !use->inCar;
    }

    // --- walking ----------------------------------------------------------------------------

    // Walks the navigation mesh's way to `xz`; `stop` is asked every frame and ends the walk
    // early when it says so. True once there (or stopped).
    bool WalkPath(const glm::vec2& xz, float radius, int maxFrames, const std::function<bool()>& stop = {}) {
        const glm::vec3 goal{xz.x, Feet().y, xz.y};
        std::vector<glm::vec3> path = Route(Feet(), goal);
        if (path.empty())
            path.push_back(goal);
        path.back() = goal; // the last corner is the goal itself, whether the mesh reached it or not
        bool walking = false, done = false;
        size_t next = path.size() > 1 ? 1 : 0;
        glm::vec3 lastPos = Feet();
        int stuck = 0;
        for (int i = 0; i < maxFrames && !done && Alive(); ++i) {
            if (stop && stop()) {
                done = true;
                break;
            }
            const glm::vec3 at = Feet();
            glm::vec3 d{path[next].x - at.x, 0.0f, path[next].z - at.z};
            const bool last = next + 1 == path.size();
            if (glm::length(d) < (last ? radius : 0.6f)) {
                if (last) {
                    done = true;
                    break;
                }
                ++next;
                continue;
            }
            // Walking into something: a step aside and on.
            stuck =
                glm::length(glm::vec2(at.x - lastPos.x, at.z - lastPos.z)) < 0.01f && walking ? stuck + 1 : 0;
            lastPos = at;
            if (stuck > 30) {
                Hold("W", walking = false);
                Hold("A", true);
                Step(25);
                Hold("A", false);
                stuck = 0;
            }
            const bool go = std::fabs(WrapDegrees(HeadingOf(d) - HeadingOf(Eye()->forward()))) < 35.0f;
            if (go != walking)
                Hold("W", walking = go);
            TurnToward(HeadingOf(d), 0.0f);
            ++frames;
        }
        if (walking)
            Hold("W", false);
        Step(15);
        if (!done && verbose)
            std::printf("walk to (%.1f, %.1f) ended at (%.1f, %.1f), corner %zu of %zu, %s\n", xz.x, xz.y,
                        Feet().x, Feet().z, next, path.size(), Alive() ? "alive" : "dead");
        return done;
    }

    // --- the fight --------------------------------------------------------------------------

    struct Target {
        SoldierHealth* soldier = nullptr;
        glm::vec3 point{0.0f}; // the part of it the eye sees
        float distance = 0.0f;
    };

    // The soldiers of the group still standing.
    std::vector<SoldierHealth*> Standing(GameObject& group) {
        std::vector<SoldierHealth*> all, out;
        group.GetComponentsInChildren<SoldierHealth>(all);
        for (SoldierHealth* s : all)
            if (!s->dead && s->health > 0.0f)
                out.push_back(s);
        return out;
    }
    static bool Under(GameObject* o, const GameObject& root) {
        for (; o; o = o->parent())
            if (o == &root)
                return true;
        return false;
    }
    // The first of the soldier's chest, head and hips a ray from the eye reaches, if any.
    std::optional<glm::vec3> SeenPart(SoldierHealth& s, float range) {
        return SeenPart(s, range, Eye()->position());
    }
    std::optional<glm::vec3> SeenPart(SoldierHealth& s, float range, const glm::vec3& eye) {
        Ref<SoldierAgent> agent = s.gameObject().GetComponent<SoldierAgent>();
        const glm::vec3 feet = s.transform().position();
        const float up = agent && agent->crouched ? 0.62f : 1.0f;
        for (const float h : {1.25f, 1.55f, 0.95f}) {
            const glm::vec3 p = feet + glm::vec3(0.0f, h * up, 0.0f);
            if (glm::length(p - eye) > range)
                return std::nullopt;
            RaycastHit hit;
            if (Physics::Linecast(eye, p + glm::normalize(p - eye) * 0.3f, &hit) && hit.gameObject &&
                Under(hit.gameObject.Get(), s.gameObject()))
                return p;
        }
        return std::nullopt;
    }
    std::optional<Target> NearestSeen(GameObject& group, float range) {
        std::optional<Target> best;
        for (SoldierHealth* s : Standing(group)) {
            const float dist = glm::length(s->transform().position() - Feet());
            if (best && dist >= best->distance)
                continue;
            if (auto p = SeenPart(*s, range))
                best = Target{s, *p, dist};
        }
        return best;
    }

    // A place on the ground the soldier can be seen from, the nearest to the player by the way
    // there: round it at growing distances, where the mesh lets the player stand and a ray from
    // a standing eye reaches its body (a window, a doorway, round a corner).
    std::optional<glm::vec3> Vantage(SoldierHealth& s, const std::vector<glm::vec3>& tried) {
        const glm::vec3 at = s.transform().position();
        const glm::vec3 eyeHeight{0.0f, Eye()->position().y - Feet().y, 0.0f};
        std::optional<glm::vec3> best;
        float bestWay = 1e9f;
        for (const float r : {3.0f, 6.0f, 10.0f, 16.0f, 24.0f}) {
            for (int k = 0; k < 16; ++k) {
                const float a = glm::radians(22.5f * static_cast<float>(k));
                const glm::vec3 spot = at + glm::vec3(std::sin(a) * r, 0.0f, std::cos(a) * r);
                const std::vector<glm::vec3> way = Route(Feet(), {spot.x, Feet().y, spot.z});
                if (way.empty() ||
                    glm::length(glm::vec2(way.back().x - spot.x, way.back().z - spot.z)) > 0.5f)
                    continue;
                if (std::any_of(tried.begin(), tried.end(),
                                [&](const glm::vec3& t) { return glm::length(t - way.back()) < 1.5f; }) ||
                    !SeenPart(s, 60.0f, way.back() + eyeHeight))
                    continue;
                float way2 = 0.0f;
                for (size_t i = 1; i < way.size(); ++i)
                    way2 += glm::length(way[i] - way[i - 1]);
                if (way2 < bestWay)
                    best = way.back(), bestWay = way2;
            }
            if (best)
                return best;
        }
        return best;
    }

    // Clears the group: until `kills` soldiers are down, or the player falls, or `seconds` of game
    // time have passed.
    bool Fight(GameObject& group, int kills, const std::function<int()>& killed, double seconds) {
        bool firing = false, crouched = false;
        auto crouch = [&](bool on) {
            if (on != crouched) {
                Tap("C", 2);
                crouched = on;
            }
        };
        SoldierHealth* sighted = nullptr;
        double sightedSince = 0.0;
        std::vector<glm::vec3> tried; // places gone to for a sight of a soldier, since the last kill
        int killedBefore = killed();
        glm::vec3 told{1e9f}; // where the log last said the player was going
        double nextReport = Time::GameTime() + 10.0;
        for (const double end = Time::GameTime() + seconds;
             Time::GameTime() < end && Alive() && killed() < kills;) {
            const std::optional<Target> t = NearestSeen(group, 75.0f);
            if (verbose && Time::GameTime() > nextReport) {
                nextReport = Time::GameTime() + 10.0;
                const glm::vec3 d = t ? t->point - Eye()->position() : glm::vec3(0.0f);
                std::printf("%6.1f s: at (%.1f, %.1f), hp %.0f, cursor %s, %s %s, aim off by %.1f degrees\n",
                            Time::GameTime(), Feet().x, Feet().z, Health(),
                            Input::CursorLocked() ? "locked" : "free", t ? "sees" : "sees no one",
                            t ? t->soldier->gameObject().Path().c_str() : "",
                            t ? std::max(std::fabs(WrapDegrees(HeadingOf(d) - HeadingOf(Eye()->forward()))),
                                         std::fabs(PitchOf(d) - PitchOf(Eye()->forward())))
                              : 0.0f);
            }
            if (killed() != killedBefore)
                tried.clear(), killedBefore = killed();
            if (t) {
                // Hurt, it shows less of itself and shoots steadier, as a player ducks.
                crouch(Health() < hurtBelow);
                if (t->soldier != sighted)
                    sightedSince = Time::GameTime();
                sighted = t->soldier;
                const glm::vec3 d = t->point - Eye()->position();
                const float err = TurnToward(HeadingOf(d), PitchOf(d));
                ++frames;
                // A player takes a moment to see a soldier and bring the sights onto him.
                const bool onTarget = Time::GameTime() - sightedSince >= reactionSeconds &&
                                      err < std::max(0.6f, 25.0f / t->distance);
                if (onTarget != firing)
                    Hold("Mouse0", firing = onTarget);
                continue;
            }
            if (firing)
                Hold("Mouse0", firing = false);
            // Hurt: down behind whatever stands here until the worst has passed.
            if (Health() < hurtBelow) {
                crouch(true);
                Step(30);
                continue;
            }
            crouch(false);
            const std::vector<SoldierHealth*> left = Standing(group);
            if (left.empty())
                break;
            SoldierHealth* nearest = *std::min_element(left.begin(), left.end(), [&](auto* a, auto* b) {
                return glm::length(a->transform().position() - Feet()) <
                       glm::length(b->transform().position() - Feet());
            });
            // Somewhere it shows from, not tried already (a soldier who crouched or moved since).
            const std::optional<glm::vec3> spot = Vantage(*nearest, tried);
            if (spot)
                tried.push_back(*spot);
            else
                tried.clear();
            const glm::vec3 to = spot.value_or(nearest->transform().position());
            const glm::vec3 lastTold = told;
            told = to;
            if (verbose && glm::length(to - lastTold) > 0.5f)
                std::printf("%6.1f s: hp %.0f, %d down, to (%.1f, %.1f) for %s\n", Time::GameTime(), Health(),
                            killed(), to.x, to.z, nearest->gameObject().Path().c_str());
            WalkPath({to.x, to.z}, 1.0f, 60 * 6, [&] { return NearestSeen(group, 60.0f).has_value(); });
        }
        if (firing)
            Hold("Mouse0", false);
        crouch(false);
        return killed() >= kills;
    }

    // Walks up to the object's `offset` side, then straight at it until the use prompt shows or
    // it stands in the way, and uses it.
    bool Board(GameObject& vehicle, const glm::vec3& offset, float pitch) {
        const glm::vec3 side = vehicle.transform.position() + offset;
        if (!WalkPath({side.x, side.z}, 0.6f, 60 * 90)) {
            if (verbose)
                std::printf("did not reach (%.1f, %.1f) beside %s\n", side.x, side.z, vehicle.Path().c_str());
            return false;
        }
        bool walking = false;
        glm::vec3 last = Feet();
        for (int i = 0, still = 0; i < 60 * 6 && !ShowsUsePrompt() && still < 20; ++i) {
            const glm::vec3 d = vehicle.transform.position() - Feet();
            const float err = TurnToward(HeadingOf(d), pitch);
            if ((err < 5.0f) != walking)
                Hold("W", walking = err < 5.0f);
            still = glm::length(Feet() - last) < 0.005f && walking ? still + 1 : 0;
            last = Feet();
            ++frames;
        }
        if (walking)
            Hold("W", false);
        Step(10);
        // A press the game missed (a long frame in a real window) is pressed again, as a player would.
        for (int tries = 0; tries < 8; ++tries) {
            if (!UseWhatIsAhead(180))
                return false;
            Step(5);
            if (!ShowsUsePrompt())
                return true;
        }
        return false;
    }
    bool BoardHelicopter(GameObject& heli) { return Board(heli, heli.transform.forward() * 6.0f, 0.0f); }

    // The way over the navigation mesh as a player sees it: straight across open ground, round
    // walls and through doorways. (The mesh's own search weighs its long thin polygons by their
    // edges' middles and can send a path over the hills round a field; searching with rays as
    // it goes takes the straight line wherever the mesh allows it.)
    std::vector<glm::vec3> Route(const glm::vec3& from, const glm::vec3& to) {
        NavigationSystem* nav = W().GetSystem<NavigationSystem>();
        NavMesh* mesh = nav ? nav->Mesh() : nullptr;
        if (!mesh)
            return {};
        if (!query) {
            query = dtAllocNavMeshQuery();
            query->init(mesh->Detour(), 4096);
        }
        const float extents[3] = {3.0f, 4.0f, 3.0f};
        dtPolyRef start = 0, end = 0;
        glm::vec3 s, e;
        query->findNearestPoly(&from.x, extents, &mesh->Filter(), &start, &s.x);
        query->findNearestPoly(&to.x, extents, &mesh->Filter(), &end, &e.x);
        if (!start || !end)
            return {};
        query->initSlicedFindPath(start, end, &s.x, &e.x, &mesh->Filter(), DT_FINDPATH_ANY_ANGLE);
        int done = 0;
        query->updateSlicedFindPath(1 << 20, &done);
        std::vector<dtPolyRef> polys(1024);
        int n = 0;
        query->finalizeSlicedFindPath(polys.data(), &n, static_cast<int>(polys.size()));
        if (n == 0)
            return {};
        if (polys[static_cast<size_t>(n - 1)] != end)
            query->closestPointOnPoly(polys[static_cast<size_t>(n - 1)], &e.x, &e.x, nullptr);
        std::vector<glm::vec3> corners(256);
        int count = 0;
        query->findStraightPath(&s.x, &e.x, polys.data(), n, &corners[0].x, nullptr, nullptr, &count,
                                static_cast<int>(corners.size()));
        corners.resize(static_cast<size_t>(count));
        return corners;
    }

    // Where each level's car is driven, to where the player gets out short of the fight.
    static const std::vector<glm::vec2>& Road(int level) {
        static const std::vector<std::vector<glm::vec2>> roads = {
            {},
            // The west compound from the south-west corner of the valley: up the field.
            {{-96.0f, -30.0f}, {-96.0f, -12.0f}},
            // The drop east of the town, north to the cross road and west along it.
            {{96.0f, 20.0f}, {92.0f, 24.0f}},
            // The north edge of the valley, west toward the container park.
            {{40.0f, 96.0f}},
            // The town from the south-west: north toward the cross road.
            {{-36.0f, -12.0f}, {-36.0f, 2.0f}},
        };
        return roads.at(static_cast<size_t>(level));
    }

    // Plays the level on from its start to the helicopter: the drop when it has one, the car
    // driven up its road, the fight, the helicopter boarded. Empty when all went, else what did
    // not. (The level's own record says which objectives were met.)
    std::string WinLevel(int level, double fightSeconds) {
        LevelManager* manager = LevelManager::m_instance.Get();
        Levels* record = manager ? manager->CurrentLevel() : nullptr;
        const std::string group = "Group" + std::to_string(level);
        GameObject* soldiers = Find(group);
        GameObject* car = Find(group + "/Car");
        if (!record || !soldiers || !car)
            return "no level " + std::to_string(level) + " with its group and car in the scene";
        if (!soldiers->activeInHierarchy())
            return group + " did not wake";
        if (record->FlyAnimation && !Drop(60 * 60))
            return "never landed";
        if (!BoardCar(*car))
            return "could not get into the car";
        if (!Drive(*car, Road(level), 60 * 60))
            return "the car did not get through its road";
        const bool won = Fight(
            *soldiers, record->EnemyKills, [&] { return manager->m_EnemiesKilled; }, fightSeconds);
        std::vector<SoldierAgent*> agents;
        soldiers->GetComponentsInChildren(agents, true);
        int shots = 0, onTarget = 0;
        for (SoldierAgent* a : agents)
            shots += a->shotsFired, onTarget += a->shotsOnTarget;
        std::printf(
            "%.1f s: the fight is over, %d of %d down, %.0f hit points left; the group fired %d shots, %d "
            "on the player\n",
            Time::GameTime(), manager->m_EnemiesKilled, record->EnemyKills, Health(), shots, onTarget);
        if (!won)
            return std::to_string(manager->m_EnemiesKilled) + " of " + std::to_string(record->EnemyKills) +
                   " soldiers down";
        GameObject* heli = Find("Helicopter/HeliBody");
        Step(10);
        if (!heli || !heli->activeInHierarchy())
            return "the helicopter does not show after the last kill";
        if (!BoardHelicopter(*heli))
            return "could not get into the helicopter";
        for (int i = 0; i < 60 * 12 && LevelManager::m_CurrentPanel != LevelManager::kPanelCompleted; ++i)
            Step(1);
        std::printf("%.1f s: level %d played to its end\n", Time::GameTime(), level);
        return "";
    }

    // Holds or lets go of a control; the device hears only the changes.
    void Hold(const std::string& key, bool on) {
        if (on == (held.count(key) > 0))
            return;
        on ? (void)held.insert(key) : (void)held.erase(key);
        c.Hold(key, on);
    }
    void Step(int n) {
        Frames(n);
        frames += n;
    }

private:
    Controls& c;
    dtNavMeshQuery* query = nullptr;
    std::set<std::string> held;
};

} // namespace dz::test
