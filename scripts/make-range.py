#!/usr/bin/env python3
"""Writes the damage templates, their clips, the score object and the shooting range:
data/templates/{Zombie,ZombieDust,RagdollTarget,Beast,BeastWreck,Skull,Crate,CrateBroken,Barrel,
BarrelBroken,GlassPane,GlassBreakerPane,GlassBroken,ScoreManager}.json, data/animations/
{ZombieIdle,TargetSway,BeastIdle}.json and data/scenes/range.json (see docs/damage.md).

Run from the repository root after changing a piece, or after the kit's figures
(scripts/make-kit.py) or the training level's touch controls change: scripts/make-range.py
The zombie is the kit's RagdollZombie brought to life and the range target its FigureSoldier, so
this reads those templates; the range copies the training level's environment, sun, status
canvas and touch controls. The files it writes are committed, so a build needs no Python.
"""

import copy
import json
import math
import os
import random

ROOT=os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'data')
def comp(t, **fields):
    c={"type":t}
    if fields: c["fields"]=fields
    return c
def mesh(m, color, **kw):
    return comp("MeshRenderer", mesh=m, color=color, **kw)
def obj(name, pos=None, rot=None, scale=None, tag=None, comps=None, children=None, active=None, layer=None):
    o={"name":name}
    if tag: o["tag"]=tag
    if layer is not None: o["layer"]=layer
    if active is not None: o["active"]=active
    tr={}
    if pos is not None: tr["position"]=pos
    if rot is not None: tr["rotation"]=rot
    if scale is not None: tr["scale"]=scale
    if tr: o["transform"]=tr
    if comps: o["components"]=comps
    if children: o["children"]=children
    return o
def visual(name, m, color, pos=None, rot=None, scale=None, **kw):
    return obj(name, pos, rot, scale, comps=[mesh(m, color, **kw)])

def dump(o, ind=0):
    # Objects one key per line down to components; components and small lists on one line.
    sp=' '*ind
    if isinstance(o, dict) and ('name' in o or 'template' in o or 'objects' in o or 'scenes' in o):
        items=[]
        for k,v in o.items():
            if k in ('children','objects') and v:
                inner=',\n'.join(dump(c, ind+4) for c in v)
                items.append(f'{sp}  "{k}": [\n{inner}\n{sp}  ]')
            elif k=='components' and v:
                inner=',\n'.join(sp+'    '+json.dumps(c) for c in v)
                items.append(f'{sp}  "{k}": [\n{inner}\n{sp}  ]')
            else:
                items.append(f'{sp}  "{k}": {json.dumps(v)}')
        return sp+'{\n'+',\n'.join(items)+'\n'+sp+'}'
    return sp+json.dumps(o)
def write(path, o):
    with open(os.path.join(ROOT, path),'w') as f:
        f.write(dump(o)+'\n')

# ==== templates ====

SKIN=[0.42,0.52,0.38,1]; SHIRT=[0.24,0.28,0.36,1]; PANTS=[0.30,0.24,0.18,1]; DARK=[0.12,0.1,0.09,1]

# ---- the zombie and the range target, on the kit's figures ----
import copy
def load_tpl(name):
    return json.load(open(os.path.join(ROOT, 'templates', name + '.json')))
def walk(o, f, path=''):
    f(o, path)
    for c in o.get('children', []):
        walk(c, f, (path + '/' if path else '') + c['name'])
def add_components(o, path, table):
    if path in table:
        o.setdefault('components', []).extend(table[path])

# The zombie is the kit's zombie ragdoll brought to life: the same bones with their bodies, joints
# and colliders (kinematic triggers while it lives), tagged as flesh, with the living parts on
# its root and the head receiver on the head.
zombie = load_tpl('RagdollZombie')
zombie['name'] = 'Zombie'
zombie['tag'] = 'Enemy'
zombie['components'] = [
    comp("CharacterMover", height=1.8, radius=0.3, center=[0,0.9,0], slopeLimit=45, stepOffset=0.3),
    comp("Animation", clips=["ZombieIdle"], clip="ZombieIdle"),
    comp("AudioSource", clip="zombie_growl", loop=True, playOnStart=True, spatialBlend=1, volume=0.6, maxDistance=40),
    comp("EnemyDamageNew", hitPoints=100, pointsToAdd=100, headShotPoints=150, headDamageMultiplier=3,
         dieSound="death", breathSound="zombie_growl", destryAfter=6, destroyEffect="ZombieDust",
         ragdollCenter="Zombie/Hips", hitPain="pain_2")]
def tag_enemy(o, path):
    if path:
        o['tag'] = 'Enemy'
    add_components(o, path, {"Hips/Spine/Head": [comp("EnemyDamageHeadNew", enemyDamage="Zombie")]})
walk(zombie, tag_enemy)
# Joints name their bodies by path from the template's root.
text = json.dumps(zombie).replace('"RagdollZombie/', '"Zombie/')
zombie = json.loads(text)
write("templates/Zombie.json", zombie)

write("templates/ZombieDust.json", obj("ZombieDust", comps=[
    comp("ParticleSystem", preset="Dust", looping=0, burst=24, sizeScale=1.5, destroyWhenDone=True)]))

# The range target: the kit's soldier figure on a stand. The torso and hips are the plain body;
# the head and each limb are parts (on the limb's top bone only, so a shot on a hand counts once).
target = load_tpl('FigureSoldier')
target['name'] = 'RagdollTarget'
target['tag'] = 'Enemy'
target['components'] = [
    comp("EnemyDamageRagdollNew", hitPoints=100, pointsToAdd=10, headShotPoints=50, dieSound="impact_body_1"),
    comp("Animation", clips=["TargetSway"], clip="TargetSway")]
part = lambda m: [comp("BodyPartsDamageNew", healthScript="RagdollTarget", multiplier=m)]
def target_parts(o, path):
    if path:
        o['tag'] = 'Enemy'
    add_components(o, path, {"Hips/Spine/Head": part(2), "Hips/Spine/UpperArmL": part(1), "Hips/Spine/UpperArmR": part(1),
                             "Hips/UpperLegL": part(1), "Hips/UpperLegR": part(1)})
walk(target, target_parts)
target['children'].append(obj("Stand", pos=[0,0,-0.3], children=[
    visual("Pole","cylinder",[0.25,0.25,0.27,1],[0,0.6,0],scale=[0.06,0.6,0.06]),
    visual("Foot","box",[0.25,0.25,0.27,1],[0,0.03,0],scale=[0.6,0.06,0.6]),
    visual("Bracket","box",[0.25,0.25,0.27,1],[0,1.0,0.12],scale=[0.08,0.08,0.26])]))
write("templates/RagdollTarget.json", target)

# ---- the beast ----
FUR=[0.33,0.22,0.16,1]; FUR2=[0.22,0.14,0.1,1]
def beast_body(dead):
    c = FUR2 if dead else FUR
    parts=[visual("BodyMesh","capsule",c,[0,0,0],[90,0,0],[0.5,0.55,0.5]),
           visual("HeadMesh","box",c,[0,0.12,0.75],scale=[0.34,0.3,0.4]),
           visual("Snout","box",[0.15,0.1,0.08,1],[0,0.06,0.98],scale=[0.2,0.14,0.14]),
           visual("EarL","cone",c,[-0.12,0.32,0.68],scale=[0.08,0.14,0.08]),
           visual("EarR","cone",c,[0.12,0.32,0.68],scale=[0.08,0.14,0.08])]
    if not dead:
        parts += [visual("EyeL","sphere",[1,0.3,0.1,1],[-0.1,0.17,0.95],scale=[0.05,0.04,0.03],emission=[0.8,0.2,0.05]),
                  visual("EyeR","sphere",[1,0.3,0.1,1],[0.1,0.17,0.95],scale=[0.05,0.04,0.03],emission=[0.8,0.2,0.05])]
    for i,(x,z) in enumerate([(-0.2,0.4),(0.2,0.4),(-0.2,-0.4),(0.2,-0.4)]):
        parts.append(visual(f"Leg{i}","capsule",c,[x,-0.35,z],scale=[0.13,0.25,0.13]))
    parts.append(visual("Tail","capsule",c,[0,0.1,-0.75],[-50,0,0],[0.08,0.25,0.08]))
    return parts
beast = obj("Beast", tag="Enemy", comps=[
    comp("CharacterMover", height=1.0, radius=0.4, center=[0,0.5,0]),
    comp("Animation", clips=["BeastIdle"], clip="BeastIdle"),
    comp("AudioSource", clip="zombie_growl", loop=True, playOnStart=True, spatialBlend=1, volume=0.5, pitch=0.6, maxDistance=40),
    comp("BeastDamageNew", hitPoints=60, deadReplacement="BeastWreck", skull="Skull", pos="Beast",
         rewardPoints=200, quakeSound=["impact_body_1","impact_body_2"]),
], children=[obj("Body", pos=[0,0.62,0], tag="Enemy", comps=[
    comp("BoxCollider", isTrigger=True, size=[0.55,0.55,1.5], center=[0,0,0]),
    comp("SphereCollider", isTrigger=True, center=[0,0.12,0.8], radius=0.22)], children=beast_body(False))])
write("templates/Beast.json", beast)

wreck = obj("BeastWreck", tag="Enemy", comps=[
    comp("Rigidbody", mass=40, angularDrag=0.8, drag=0.1),
    comp("BoxCollider", size=[0.55,0.55,1.5], center=[0,0.62,0]),
], children=[obj("Body", pos=[0,0.62,0], rot=[0,0,80], children=beast_body(True))])
write("templates/BeastWreck.json", wreck)

skull = obj("Skull", comps=[comp("SphereCollider", isTrigger=True, center=[0,0.3,0], radius=0.5),
                            comp("Light", type="Point", color=[1,0.9,0.6,1], range=3, intensity=1.2)] , children=[
    visual("Cranium","sphere",[0.93,0.9,0.82,1],[0,0.3,0],scale=[0.26,0.24,0.28],emission=[0.15,0.14,0.1]),
    visual("Jaw","box",[0.88,0.85,0.76,1],[0,0.2,0.06],scale=[0.16,0.07,0.14]),
    visual("SocketL","sphere",[0.05,0.04,0.04,1],[-0.06,0.31,0.12],scale=[0.07,0.07,0.05]),
    visual("SocketR","sphere",[0.05,0.04,0.04,1],[0.06,0.31,0.12],scale=[0.07,0.07,0.05])])
write("templates/Skull.json", skull)

# ---- destructible props ----
WOOD=[0.55,0.38,0.2,1]; WOOD2=[0.42,0.28,0.14,1]
crate = obj("Crate", tag="Wood", comps=[
    comp("Rigidbody", mass=15), comp("BoxCollider"),
    comp("ObjectDamageNew", hitPoints=40, deadReplacement="CrateBroken", pointsToAdd=50)],
    children=[visual("Box","box",WOOD,scale=[0.98,0.98,0.98]),
              visual("BandTop","box",WOOD2,[0,0.42,0],scale=[1.0,0.12,1.0]),
              visual("BandBottom","box",WOOD2,[0,-0.42,0],scale=[1.0,0.12,1.0]),
              visual("BraceFront","box",WOOD2,[0,0,0.5],[0,0,45],scale=[0.1,1.25,0.02]),
              visual("BraceBack","box",WOOD2,[0,0,-0.5],[0,0,-45],scale=[0.1,1.25,0.02])])
write("templates/Crate.json", crate)

def plank(name, pos, size, color, root=False):
    comps=[comp("Rigidbody", mass=2, angularDrag=0.3)] if not root else []
    comps += [comp("BoxCollider", size=size)]
    return obj(name, pos, tag="Wood", comps=comps, children=[visual("Mesh","box",color,scale=size)])
planks=[plank("Top",[0,0.44,0],[1,0.12,1],WOOD2),
        plank("Front",[0,0,0.45],[1,0.76,0.1],WOOD), plank("Back",[0,0,-0.45],[1,0.76,0.1],WOOD),
        plank("Left",[-0.45,0,0],[0.1,0.76,0.8],WOOD), plank("Right",[0.45,0,0],[0.1,0.76,0.8],WOOD)]
crate_broken = obj("CrateBroken", tag="Wood", comps=[comp("Rigidbody", mass=3, angularDrag=0.3)],
                   children=[obj("Bottom",[0,-0.44,0],tag="Wood",comps=[comp("BoxCollider", size=[1,0.12,1])],
                                 children=[visual("Mesh","box",WOOD2,scale=[1,0.12,1])])]+planks)
write("templates/CrateBroken.json", crate_broken)

RED=[0.62,0.12,0.08,1]; RED2=[0.45,0.08,0.05,1]
barrel = obj("Barrel", tag="Metal", comps=[
    comp("Rigidbody", mass=20), comp("CapsuleCollider", radius=0.35, height=1.1),
    comp("ObjectDamageNew", hitPoints=60, deadReplacement="BarrelBroken", pointsToAdd=50)],
    children=[visual("Drum","cylinder",RED,scale=[0.7,0.5,0.7]),
              visual("RimTop","cylinder",RED2,[0,0.48,0],scale=[0.72,0.03,0.72]),
              visual("RibUpper","cylinder",RED2,[0,0.18,0],scale=[0.72,0.03,0.72]),
              visual("RibLower","cylinder",RED2,[0,-0.18,0],scale=[0.72,0.03,0.72]),
              visual("RimBottom","cylinder",RED2,[0,-0.48,0],scale=[0.72,0.03,0.72])])
write("templates/Barrel.json", barrel)
def shell(name, angle):
    import math
    a=math.radians(angle); x=0.25*math.sin(a); z=0.25*math.cos(a)
    return obj(name,[round(x,3),0.05,round(z,3)],[0,angle,0],tag="Metal",comps=[
        comp("Rigidbody", mass=3, angularDrag=0.3), comp("BoxCollider", size=[0.34,0.8,0.06])],
        children=[visual("Mesh","box",RED,scale=[0.34,0.8,0.06])])
barrel_broken = obj("BarrelBroken", tag="Metal", comps=[comp("Rigidbody", mass=4, angularDrag=0.3),
                    comp("BoxCollider", size=[0.66,0.1,0.66], center=[0,-0.45,0])],
                    children=[visual("Base","cylinder",RED2,[0,-0.45,0],scale=[0.7,0.05,0.7]),
                              shell("ShellFront",0), shell("ShellLeft",90), shell("ShellBack",180), shell("ShellRight",270)])
write("templates/BarrelBroken.json", barrel_broken)

# ---- glass ----
GLASS=[0.65,0.82,0.9,0.35]; FRAME=[0.3,0.3,0.32,1]
def shards(n_x, n_y, w, h, thick, kinematic):
    out=[]
    import random
    rnd=random.Random(7)
    for i in range(n_x):
        for j in range(n_y):
            sx=w/n_x; sy=h/n_y
            x=-w/2+sx*(i+0.5); y=-h/2+sy*(j+0.5)
            rz=rnd.uniform(-12,12)
            comps=[comp("Rigidbody", mass=0.3, isKinematic=kinematic, useGravity=not kinematic),
                   comp("BoxCollider", size=[sx*0.9,sy*0.9,thick])]
            out.append(obj(f"Shard{i}{j}",[round(x,3),round(y,3),0],[0,0,round(rz,1)],tag="Glass",comps=comps,
                           children=[visual("Mesh","box",[0.7,0.86,0.95,0.45],scale=[round(sx*0.88,3),round(sy*0.88,3),thick],blend="Transparent")]))
    return out
pane = obj("GlassPane", comps=[
    comp("GlassScriptNew", normalGlass="GlassPane/Pane", statteredGlass="GlassPane/Shattered",
         removeGlassAfter=4, hitPoints=30, destructionSound="glass_break"),
    comp("AudioSource", spatialBlend=1)],
    children=[obj("Pane", tag="Glass", comps=[comp("BoxCollider", size=[2,1.6,0.04]),
                                              mesh("box", GLASS, blend="Transparent")],
                  children=[]),
              obj("Shattered", active=False, children=shards(4,3,2,1.6,0.03,True)),
              visual("FrameTop","box",FRAME,[0,0.84,0],scale=[2.16,0.08,0.1]),
              visual("FrameBottom","box",FRAME,[0,-0.84,0],scale=[2.16,0.08,0.1]),
              visual("FrameLeft","box",FRAME,[-1.04,0,0],scale=[0.08,1.6,0.1]),
              visual("FrameRight","box",FRAME,[1.04,0,0],scale=[0.08,1.6,0.1])])
# The pane's mesh is a unit box scaled by the Pane object: give it its size there.
pane["children"][0]["transform"]={"scale":[1,1,1]}
pane["children"][0]["components"]=[comp("BoxCollider", size=[2,1.6,0.04])]
pane["children"][0]["children"]=[visual("Mesh","box",GLASS,scale=[2,1.6,0.04],blend="Transparent")]
write("templates/GlassPane.json", pane)

breaker = obj("GlassBreakerPane", tag="Glass", scale=[2,1.6,0.04], comps=[
    mesh("box",[0.6,0.85,0.8,0.35], blend="Transparent"), comp("BoxCollider"),
    comp("glassBreaker", brokenGlass="GlassBroken", breakSounds=["glass_break"])])
write("templates/GlassBreakerPane.json", breaker)
# The broken pane is built for a unit pane: the clone takes the pane's own scale.
write("templates/GlassBroken.json", obj("GlassBroken", children=shards(4,3,1,1,1,False)))

# ==== clips ====
def clip(name, length, tracks):
    d={"name":name,"wrapMode":"loop","length":length,"tracks":tracks}
    open(os.path.join(ROOT, "animations", name + ".json"),"w").write(json.dumps(d,indent=1)+"\n")
# Zombie: arms reaching forward and swaying, the torso rocking, the head lolling.
clip("ZombieIdle",2.4,[
 {"path":"Hips/Spine","rotation":[[0,8,0,-3],[1.2,12,4,3],[2.4,8,0,-3]]},
 {"path":"Hips/Spine/Head","rotation":[[0,10,-10,8],[0.8,14,6,-6],[1.6,6,12,4],[2.4,10,-10,8]]},
 {"path":"Hips/Spine/UpperArmL","rotation":[[0,-80,0,-4],[1.2,-68,6,2],[2.4,-80,0,-4]]},
 {"path":"Hips/Spine/UpperArmR","rotation":[[0,-70,0,4],[1.2,-84,-6,-2],[2.4,-70,0,4]]}])
# Range target: a slow sway on its stand.
clip("TargetSway",3.0,[
 {"path":"Hips/Spine","rotation":[[0,0,0,-4],[1.5,0,0,4],[3.0,0,0,-4]]},
 {"path":"Hips/Spine/UpperArmL","rotation":[[0,0,0,-12],[1.5,0,0,-18],[3.0,0,0,-12]]},
 {"path":"Hips/Spine/UpperArmR","rotation":[[0,0,0,12],[1.5,0,0,18],[3.0,0,0,12]]}])
# Beast: breathing and a watchful head.
clip("BeastIdle",2.0,[
 {"path":"Body","position":[[0,0,0.62,0],[1.0,0,0.6,0],[2.0,0,0.62,0]]},
 {"path":"Body","rotation":[[0,-2,0,0],[1.0,2,6,0],[2.0,-2,0,0]]}])

# ==== the score object ====
def rect(amin, amax, pivot, pos, size):
    return comp("UIRect", anchorMin=amin, anchorMax=amax, pivot=pivot, anchoredPosition=pos, sizeDelta=size)
def text(t, size, align, color, bold=True):
    return comp("UIText", text=t, fontSize=size, alignment=align, color=color, bold=bold, wrap=False)
sm = obj("ScoreManager", tag="ScoreManager", comps=[
    comp("AudioSource", spatialBlend=0),
    comp("ManagerScore", rewardSound="score_reward", hitSound="hit_marker", buySound="score_buy",
         aSource="ScoreManager/Reward", quakeASource="ScoreManager/Announcer",
         streakKillSounds=["streak_double","streak_triple","streak_quad","streak_rampage"]),
    comp("ScoreDisplay", scoreText="ScoreManager/ScoreCanvas/ScoreText", popUpText="ScoreManager/ScoreCanvas/PopUp",
         hitMarker="ScoreManager/ScoreCanvas/HitMarker", streakText="ScoreManager/ScoreCanvas/Streak"),
], children=[
    obj("Reward", comps=[comp("AudioSource", spatialBlend=0)]),
    obj("Announcer", comps=[comp("AudioSource", spatialBlend=0)]),
    obj("ScoreCanvas", comps=[comp("Canvas", sortOrder=1, referenceResolution=[1280,720])], children=[
        obj("ScoreText", comps=[rect([1,1],[1,1],[1,1],[-16,-12],[300,40]), text("SCORE 0",26,"UpperRight",[1,0.92,0.55,1])]),
        obj("PopUp", comps=[rect([1,1],[1,1],[1,1],[-16,-52],[300,70]), text("",40,"UpperRight",[1,0.85,0.3,0])]),
        obj("Streak", comps=[rect([0.5,1],[0.5,1],[0.5,1],[0,-70],[600,60]), text("",34,"MiddleCenter",[1,0.45,0.2,0])]),
        obj("HitMarker", comps=[rect([0.5,0.5],[0.5,0.5],[0.5,0.5],[0,0],[40,40]), text("X",20,"MiddleCenter",[1,0.25,0.2,0])]),
    ])])
write("templates/ScoreManager.json", sm)

# ==== the range ====
training=json.load(open(os.path.join(ROOT, 'scenes', 'training.json')))
T={o.get('name'):o for o in training['objects']}
def inst(template, name, pos, rot=None, overrides=None):
    o={"template":template,"name":name,"transform":{"position":pos}}
    if rot is not None: o["transform"]["rotation"]=rot
    if overrides: o["overrides"]=overrides
    return o
def block(name, pos, size, color, tag=None, layer=None, rot=None, collider=True):
    comps=[mesh("box", color)]
    if collider: comps.append(comp("BoxCollider"))
    return obj(name, pos, rot, size, tag=tag, comps=comps, layer=layer)

CONCRETE=[0.6,0.6,0.58,1]; CONC2=[0.5,0.5,0.49,1]; WOOD=[0.55,0.38,0.2,1]; METAL=[0.45,0.5,0.56,1]
SAND=[0.62,0.55,0.42,1]; GRASS=[0.4,0.47,0.33,1]
objs=[]
objs.append(copy.deepcopy(T['Environment']))
objs.append(copy.deepcopy(T['Sun']))
objs.append(block("Ground",[0,-0.5,40],[120,1,200],GRASS,layer="Ground"))
objs.append(block("RangeFloor",[0,-0.49,55],[14,1,112],SAND,layer="Ground",collider=False))
# The firing line: a bench to lean on and a roof over the shooter's stand.
objs.append(obj("FiringLine", children=[
    block("Bench",[0,0.4,2.2],[10,0.8,0.6],WOOD,tag="Wood"),
    block("BenchTop",[0,0.83,2.2],[10.4,0.06,0.8],[0.4,0.28,0.15,1],tag="Wood"),
    block("RoofPostL",[-5.5,1.6,-1],[0.25,3.2,0.25],METAL,tag="Metal"),
    block("RoofPostR",[5.5,1.6,-1],[0.25,3.2,0.25],METAL,tag="Metal"),
    block("Roof",[0,3.3,0.5],[12,0.2,4],[0.35,0.37,0.4,1],tag="Metal")]))
# Lane walls and the berm that stops what misses.
objs.append(obj("Lane", children=[
    block("LaneWallL",[-7,0.3,55],[0.5,0.6,100],CONC2,tag="Concrete"),
    block("LaneWallR",[7,0.3,55],[0.5,0.6,100],CONC2,tag="Concrete"),
    block("Berm",[0,4,112],[30,8,6],[0.45,0.4,0.3,1]),
    block("BermCap",[0,8.2,112],[30,0.4,6.4],[0.38,0.45,0.3,1])]))
# Rows of targets at 10, 25, 50 and 100 units: ragdoll targets with a board behind each row,
# and a coloured distance post at the left of each row (red 10, yellow 25, green 50, blue 100).
rows=[]
for d,color,xs in [(10,[0.85,0.2,0.15,1],[-3.5,0,3.5]),(25,[0.95,0.8,0.2,1],[-1.75,1.75]),
                   (50,[0.3,0.75,0.3,1],[-3.5,0,3.5]),(100,[0.25,0.45,0.9,1],[-1.75,1.75])]:
    row=[inst("RagdollTarget",f"Target{d}_{i}",[x,0,d],[0,180,0]) for i,x in enumerate(xs)]
    row.append(block(f"Post{d}",[-6,0.1*d**0.5+0.5,d],[0.3,0.2*d**0.5+1,0.3],color,tag="Wood"))
    # A bullseye board beside the targets: wood, with painted rings.
    row.append(obj(f"Board{d}",[5,1.3,d],tag="Wood",comps=[comp("BoxCollider",size=[1.4,1.4,0.1])],children=[
        visual("Face","box",[0.9,0.88,0.8,1],scale=[1.4,1.4,0.1]),
        visual("Ring","cylinder",[0.15,0.15,0.15,1],[0,0,-0.06],[90,0,0],[0.9,0.01,0.9]),
        visual("Ring2","cylinder",[0.9,0.88,0.8,1],[0,0,-0.065],[90,0,0],[0.6,0.01,0.6]),
        visual("Bull","cylinder",[0.8,0.1,0.08,1],[0,0,-0.07],[90,0,0],[0.3,0.01,0.3])]))
    row.append(block(f"BoardLeg{d}",[5,0.3,d+0.1],[0.12,0.6,0.12],WOOD,tag="Wood"))
    rows.append(obj(f"Row{d}",children=row))
objs.append(obj("Targets",children=rows))
# The surface bay on the left: one wall of each kind the bullets tell apart, then both glass
# kinds and a pair of body targets.
bay=[block("ConcreteWall",[-21,1.5,14],[3,3,0.6],CONCRETE,tag="Concrete"),
     block("WoodWall",[-17.5,1.5,14],[3,3,0.3],WOOD,tag="Wood"),
     block("MetalWall",[-14,1.5,14],[3,3,0.2],METAL,tag="Metal"),
     inst("GlassPane","GlassPane",[-10.5,1.2,14]),
     inst("GlassBreakerPane","GlassBreakerPane",[-10.5,1.2,18]),
     block("GlassFrameBase",[-10.5,0.2,14],[2.4,0.4,0.3],CONC2,tag="Concrete"),
     block("GlassBreakerBase",[-10.5,0.2,18],[2.4,0.4,0.3],CONC2,tag="Concrete"),
     inst("RagdollTarget","BodyTargetA",[-19,0,20],[0,180,0]),
     inst("RagdollTarget","BodyTargetB",[-15,0,20],[0,180,0]),
     block("BayFloor",[-15.5,0.02,16],[14,0.04,10],CONC2,tag="Concrete",collider=False)]
objs.append(obj("SurfaceBay",children=bay))
# Props and enemies on the right.
props=[inst("Crate","Crate1",[10,0.5,9]), inst("Crate","Crate2",[11.2,0.5,9.3]), inst("Crate","Crate3",[10.6,1.5,9.1]),
       inst("Barrel","Barrel1",[13.5,0.55,10]), inst("Barrel","Barrel2",[14.4,0.55,11]),
       inst("Crate","Crate4",[16,0.5,12],[0,30,0])]
objs.append(obj("Props",children=props))
objs.append(obj("Enemies",children=[inst("Zombie","Zombie",[11,0,18],[0,200,0]),
                                    inst("Beast","Beast",[16,0,17],[0,220,0]),
                                    block("Pen",[13.5,0.6,21],[9,1.2,0.3],WOOD,tag="Wood")]))
objs.append(inst("Player","Player",[0,1.1,0]))
objs.append({"template":"ScoreManager","name":"ScoreManager"})
canvas=copy.deepcopy(T['Canvas'])
for c in canvas['children']:
    if c['name']=='Help':
        for comp_ in c['components']:
            if comp_['type']=='UIText':
                comp_['fields']['text']=("Shooting range: targets at 10, 25, 50 and 100 units; walls of concrete, wood, metal and glass "
                    "on the left; crates, barrels, a zombie and a beast on the right. WASD / stick move, mouse look, Shift sprint, Space jump")
objs.append(canvas)
touch=copy.deepcopy(T['TouchControls'])
touch['children']=[c for c in touch['children'] if c['name'] not in ('ZoomButton','ReloadButton')]
objs.append(touch)
write("scenes/range.json", {"name":"range","objects":objs})
