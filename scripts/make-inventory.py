#!/usr/bin/env python3
"""Writes the player's weapon inventory into the rig and the range (docs/weapons.md):
data/templates/Player.json (the weapons under the weapon holder, the inventory and its drop point
under the main camera), data/templates/{Pistol,SubmachineGun,AssaultRifle,PumpShotgun,SniperRifle,
LightMachineGun}Pickup.json (each gun as a body lying in the world), AmmoBox.json and
GunLocker.json (buy points), data/animations/{SlotFirst,SlotSecond}.json (the HUD's slot
highlight) and the range's pickups, buy points and HUD elements in data/scenes/range.json.

Run from the repository root after changing a gun's model or hip position: scripts/make-inventory.py
It rewrites only what it owns (by name), so running it twice changes nothing. The files it writes
are committed, so a build needs no Python.
"""

import json
import os

ROOT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'data')
CAM = 'Player/MouseControl/kickGO/CameraHolder'
HOLDER = CAM + '/WeaponCamera/kickGO2/WeaponHolder'
INVENTORY = CAM + '/MainCamera/Inventory'
PICKUP_LAYER = 10  # pickups and buy points: the only layer the inventory's look ray sees
# weaponList order: 0 is the empty hands.
GUNS = [  # template, name on the HUD, model, sprint pose (position, Euler), price
    ('Pistol', 'Pistol', 'gun_pistol', [0.02, -0.06, 0.0], [-20, 10, 0], 150),
    ('SubmachineGun', 'SMG', 'gun_smg', [0.06, -0.08, -0.04], [-10, -45, 20], 300),
    ('AssaultRifle', 'Assault Rifle', 'gun_rifle', [0.08, -0.08, -0.06], [-10, -50, 25], 450),
    ('PumpShotgun', 'Shotgun', 'gun_shotgun', [0.08, -0.08, -0.06], [-10, -50, 25], 400),
    ('SniperRifle', 'Sniper Rifle', 'gun_sniper', [0.08, -0.09, -0.08], [-10, -50, 25], 600),
    ('LightMachineGun', 'LMG', 'gun_lmg', [0.1, -0.1, -0.08], [-8, -45, 25], 700),
]
# Menu gun number -> weaponList index: gun 0 (also what an absent "SelectedWeapon" means) is the
# assault rifle, then the others in list order.
GUNS_INDEXS = [3, 1, 2, 4, 5, 6]


def load(path):
    with open(os.path.join(ROOT, path)) as f:
        return json.load(f)


def dump(o, ind=0):
    # Objects one key per line down to components; components and small lists on one line.
    sp = ' ' * ind
    if isinstance(o, dict) and ('name' in o or 'template' in o or 'objects' in o):
        items = []
        for k, v in o.items():
            if k in ('children', 'objects') and v:
                inner = ',\n'.join(dump(c, ind + 4) for c in v)
                items.append(f'{sp}  "{k}": [\n{inner}\n{sp}  ]')
            elif k == 'components' and v:
                inner = ',\n'.join(sp + '    ' + json.dumps(c) for c in v)
                items.append(f'{sp}  "{k}": [\n{inner}\n{sp}  ]')
            else:
                items.append(f'{sp}  "{k}": {json.dumps(v)}')
        return sp + '{\n' + ',\n'.join(items) + '\n' + sp + '}'
    return sp + json.dumps(o)


def write(path, o):
    with open(os.path.join(ROOT, path), 'w') as f:
        f.write(dump(o) + '\n')


def comp(t, **fields):
    c = {'type': t}
    if fields:
        c['fields'] = fields
    return c


def child(o, name):
    return next(c for c in o.get('children', []) if c.get('name') == name)


def replace_children(o, names, new):
    o['children'] = [c for c in o.get('children', []) if c.get('name') not in names] + new


def bounds(model):
    """Axis-aligned box around a kit model's parts (their rotations ignored): centre, size."""
    lo = [1e9] * 3
    hi = [-1e9] * 3
    for p in load('models/%s.json' % model)['parts']:
        for k in range(3):
            h = abs(p['scale'][k]) / 2
            lo[k] = min(lo[k], p['position'][k] - h)
            hi[k] = max(hi[k], p['position'][k] + h)
    return [round((a + b) / 2, 4) for a, b in zip(lo, hi)], [round(max(b - a, 0.03), 4) for a, b in zip(lo, hi)]


# ---- the guns lying in the world ----
for i, (tpl, name, model, _, _, _) in enumerate(GUNS, start=1):
    centre, size = bounds(model)
    write('templates/%sPickup.json' % tpl, {
        'name': tpl + 'Pickup', 'layer': PICKUP_LAYER, 'tag': 'Metal',
        'components': [
            comp('Rigidbody', mass=4, drag=0.2, angularDrag=0.5),
            comp('BoxCollider', center=centre, size=size),
            comp('InfoWeapon', weaponIndex=i, weaponName=name),
        ],
        'children': [{'name': 'Model', 'layer': PICKUP_LAYER, 'components': [
            comp('MeshRenderer', mesh=model, emission=[0.05, 0.05, 0.05])]}],
    })

# ---- buy points ----
def buy_point(tpl, size, color, info, extra):
    write('templates/%s.json' % tpl, {
        'name': tpl, 'layer': PICKUP_LAYER, 'tag': 'BuyWeapons',
        'components': [comp('BoxCollider', size=size), comp('InfoBuyWeapon', **info)],
        'children': [{'name': 'Body', 'layer': PICKUP_LAYER, 'transform': {'scale': size},
                      'components': [comp('MeshRenderer', mesh='box', color=color)]}] + extra,
    })


# An olive ammunition crate with a yellow band; a grey locker with the gun on a shelf.
buy_point('AmmoBox', [0.7, 0.45, 0.45], [0.3, 0.36, 0.2, 1],
          {'weaponName': 'Assault Rifle', 'weaponIndex': 3, 'weaponPrice': 450, 'ammoPrice': 25, 'ammoAmount': 30},
          [{'name': 'Band', 'layer': PICKUP_LAYER, 'transform': {'position': [0, 0.05, 0], 'scale': [0.72, 0.08, 0.47]},
            'components': [comp('MeshRenderer', mesh='box', color=[0.85, 0.7, 0.15, 1])]},
           {'name': 'Lid', 'layer': PICKUP_LAYER, 'transform': {'position': [0, 0.235, 0], 'scale': [0.74, 0.03, 0.49]},
            'components': [comp('MeshRenderer', mesh='box', color=[0.24, 0.29, 0.16, 1])]}])
buy_point('GunLocker', [0.9, 1.8, 0.5], [0.42, 0.45, 0.48, 1],
          {'weaponName': 'Sniper Rifle', 'weaponIndex': 5, 'weaponPrice': 600, 'ammoPrice': 40, 'ammoAmount': 2},
          [{'name': 'Shelf', 'layer': PICKUP_LAYER, 'transform': {'position': [0, 0.2, -0.26], 'scale': [0.8, 0.04, 0.1]},
            'components': [comp('MeshRenderer', mesh='box', color=[0.3, 0.3, 0.32, 1])]},
           {'name': 'Gun', 'layer': PICKUP_LAYER, 'transform': {'position': [0, 0.35, -0.3], 'rotation': [0, 90, 0]},
            'components': [comp('MeshRenderer', mesh='gun_sniper')]},
           {'name': 'Sign', 'layer': PICKUP_LAYER, 'transform': {'position': [0, 0.75, -0.26], 'scale': [0.6, 0.18, 0.02]},
            'components': [comp('MeshRenderer', mesh='box', color=[0.85, 0.7, 0.15, 1], emission=[0.3, 0.25, 0.05])]}])

# ---- the rig ----
player = load('templates/Player.json')
player_controller = next(c for c in player['components'] if c['type'] == 'PlayerController')
player_controller['fields']['PlayerWep'] = INVENTORY
camera_holder = child(child(child(player, 'MouseControl'), 'kickGO'), 'CameraHolder')
main_camera = child(camera_holder, 'MainCamera')
weapon_holder = child(child(child(camera_holder, 'WeaponCamera'), 'kickGO2'), 'WeaponHolder')

holders = []
entries = []


def holder(name, label, gun, pose_pos, pose_rot, show_ammo, drop):
    path = HOLDER + '/' + name
    entries.append(path)
    return {
        'name': name,
        'components': [
            comp('WeaponListNew', weaponName=label, weaponGO=path, wepController=path, weapon=path + '/' + gun['name'],
                 weaponToDrop=drop, wepSwitchTime=0.5, showAmmo=show_ammo),
            comp('ControllerWeapon', moveTo=pose_pos, rotateTo=pose_rot, movementSpeed=8,
                 playerController='Player', weaponScript=path + '/' + gun['name']),
        ],
        'children': [gun],
    }


# Empty hands: a weapon that fires nothing, holds nothing and cannot be dropped.
holders.append(holder('EmptyHands', '', {'name': 'Hands', 'layer': 'Weapon', 'components': [
    comp('ScriptWeapon', typeOfFireMode='NoWeapon', autoReload=False, bulletsPerClip=0, numberOfClips=0,
         drawAnimTime=0.3, mainCamera=CAM + '/MainCamera', weaponCamera=CAM + '/WeaponCamera',
         kickGO=CAM + '/WeaponCamera/kickGO2', playerController='Player', pw=INVENTORY)]},
    [0, -0.05, 0], [-10, 0, 0], False, None))
for tpl, label, _, pose_pos, pose_rot, _ in GUNS:
    hip = load('templates/%s.json' % tpl)['components'][0]['fields']['hipPosition']
    gun = {'template': tpl, 'name': tpl, 'transform': {'position': hip}, 'overrides': {'': {'ScriptWeapon': {
        'mainCamera': CAM + '/MainCamera', 'weaponCamera': CAM + '/WeaponCamera', 'kickGO': CAM + '/WeaponCamera/kickGO2',
        'playerController': 'Player', 'pw': INVENTORY}}}}
    holders.append(holder(tpl + 'Holder', label, gun, pose_pos, pose_rot, True, tpl + 'Pickup'))
replace_children(weapon_holder, {'Hands'} | {h['name'] for h in holders}, holders)

# The vehicle use ray (E as well) leaves the pickups' layer to the inventory: they are nothing to
# get into.
for c in main_camera['components']:
    if c['type'] == 'UseVehicleScriptNew':
        c.setdefault('fields', {})['layerMask'] = 0xFFFFFFFF & ~((1 << 2) | (1 << PICKUP_LAYER))

inventory = {
    'name': 'Inventory',
    'components': [
        comp('WeaponsPlayer', weaponsInUse=[None, None], weaponList=entries, sentrygunUnits=0,
             dropPosition=CAM + '/MainCamera/DropPosition', layerMaskWeapon=1 << PICKUP_LAYER,
             playerController='Player', errorSound='empty_click', selectWepSlot1=0, selectWepSlot2=1),
        # The menu's gun goes into slot 0, which holds empty hands until then (so nothing is thrown
        # out at the start).
        comp('WeaponControllerScript', GunsIndexs=GUNS_INDEXS, PlayerWeapon=INVENTORY),
    ],
}
drop = {'name': 'DropPosition', 'transform': {'position': [0.25, -0.45, 0.9]}}
replace_children(main_camera, {'Inventory', 'DropPosition'}, [inventory, drop])
write('templates/Player.json', player)

# ---- the HUD's slot highlight: a frame that slides onto the drawn slot and flashes ----
SLOT_X = {1: -188, 2: -24}  # anchored x of the slots (bottom right, pivot at the right edge)
SLOT_Y = 84
for clip, slot in (('SlotFirst', 1), ('SlotSecond', 2)):
    other = SLOT_X[3 - slot]
    write('animations/%s.json' % clip, {
        'name': clip, 'wrapMode': 'clampforever', 'length': 0.35,
        'curves': [
            {'path': 'Highlight', 'property': 'UIRect.anchoredPosition',
             'keys': [[0, other + 2, SLOT_Y], [0.12, SLOT_X[slot] + 2, SLOT_Y]]},
            {'path': 'Highlight', 'property': 'UIRect.sizeDelta',
             'keys': [[0, 164, 34], [0.12, 176, 40], [0.35, 164, 34]]},
            {'path': 'Highlight', 'property': 'UIImage.color',
             'keys': [[0, 1, 0.95, 0.3, 0.3], [0.12, 1, 0.95, 0.3, 0.9], [0.35, 1, 0.95, 0.3, 0.55]]},
        ],
    })

# ---- the range: the rig's inventory in place of the gun rack, guns on the bench, buy points ----
range_scene = load('scenes/range.json')
OWNED = {'GunRack', 'Armoury'}
objects = [o for o in range_scene['objects'] if o.get('name') not in OWNED]
for o in objects:
    if o.get('name') == 'Player':
        o.pop('components', None)
        # The range has nothing to get into: the use ray sees no layer, so E at the bench or a wall
        # sends nobody an Action.
        o['overrides'] = {'MouseControl/kickGO/CameraHolder/MainCamera': {'UseVehicleScriptNew': {'layerMask': 0}}}
BENCH_TOP = 0.86
armoury = []
for k, (tpl, _, model, _, _, _) in enumerate(GUNS):
    centre, size = bounds(model)
    # On its side across the bench top, muzzle to the left.
    armoury.append({'template': tpl + 'Pickup', 'name': tpl + 'Pickup',
                    'transform': {'position': [-3.75 + 1.5 * k, round(BENCH_TOP + size[0] / 2 + 0.02, 3), 2.15],
                                  'rotation': [0, -90, 90]}})
armoury.append({'template': 'AmmoBox', 'name': 'AmmoBox', 'transform': {'position': [-6.3, 0.225, 1.2], 'rotation': [0, 20, 0]}})
armoury.append({'template': 'GunLocker', 'name': 'GunLocker', 'transform': {'position': [6.4, 0.9, 1.4], 'rotation': [0, -30, 0]}})
objects.append({'name': 'Armoury', 'children': armoury})

hud = next(o for o in objects if o.get('name') == 'HUD')
manager = next(c for c in hud['components'] if c['type'] == 'HUDManager')
manager['fields'].update({'Ammo': 'HUD/Ammo', 'Slots': 'HUD/Slots', 'WeaponInfo_Text': 'HUD/WeaponInfo',
                          'WeaponName_First': 'HUD/Slots/Slot1/Name', 'WeaponName_Second': 'HUD/Slots/Slot2/Name'})


def rect(amin, amax, pivot, pos, size):
    return comp('UIRect', anchorMin=amin, anchorMax=amax, pivot=pivot, anchoredPosition=pos, sizeDelta=size)


def slot(n):
    return {'name': 'Slot%d' % n, 'components': [
        rect([1, 0], [1, 0], [1, 0], [SLOT_X[n], SLOT_Y + 2], [160, 30]),
        comp('UIImage', color=[0.05, 0.06, 0.08, 0.55], raycastTarget=False)],
        'children': [
            {'name': 'Key', 'components': [rect([0, 0], [0, 1], [0, 0.5], [6, 0], [20, 0]),
                                           comp('UIText', text=str(n), fontSize=14, alignment='MiddleLeft',
                                                color=[1, 0.95, 0.3, 1])]},
            {'name': 'Name', 'components': [rect([0, 0], [1, 1], [0.5, 0.5], [10, 0], [-24, 0]),
                                            comp('UIText', text='', fontSize=15, alignment='MiddleCenter',
                                                 color=[1, 1, 1, 0.95])]}]}


slots = {'name': 'Slots', 'components': [
    rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0]),
    comp('Animation', clips=['SlotFirst', 'SlotSecond'], playAutomatically=False)],
    'children': [slot(1), slot(2),
                 {'name': 'Highlight', 'components': [
                     rect([1, 0], [1, 0], [1, 0], [SLOT_X[1] + 2, SLOT_Y], [164, 34]),
                     comp('UIImage', color=[1, 0.95, 0.3, 0.55], raycastTarget=False)]}]}
info = {'name': 'WeaponInfo', 'components': [
    rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, -70], [520, 60]),
    comp('UIText', text='', fontSize=18, alignment='MiddleCenter', color=[1, 1, 1, 1], wrap=True)]}
replace_children(hud, {'Slots', 'WeaponInfo'}, [slots, info])
# The highlight is drawn under the slot texts: it goes first among the slots' children.
slots['children'] = [slots['children'][2]] + slots['children'][:2]
for c in hud['children']:
    if c.get('name') == 'Help':
        for k in c['components']:
            if k['type'] == 'UIText':
                k['fields']['text'] = ('Fire: left mouse  Aim: right mouse  R reload  H fire mode  1 / 2 slots  '
                                       'Tab next  F drop  E take or buy')
range_scene['objects'] = objects
with open(os.path.join(ROOT, 'scenes/range.json'), 'w') as f:
    f.write('{\n  "name": "range",\n  "objects": [\n' +
            ',\n'.join(dump(o, 4) if ('name' in o or 'template' in o) else '    ' + json.dumps(o)
                       for o in objects) + '\n  ]\n}\n')
