#!/usr/bin/env python3
# Writes data/scenes/vehicles.json: open ground with a road loop, the 20-degree hill road, a jump
# ramp, the 15-degree parking slope, obstacles, the helipad with the helicopter, the car, the
# player, the HUD and the touch controls. Slopes are placed from their angle and length so their
# top surfaces start at ground level.
import json, math
import os
W=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..') + '/'
tr=json.load(open(W+'data/scenes/training.json'))
env=[o for o in tr['objects'] if o['name'] in ('Environment','Sun')]
def mr(mesh,color,**kw):
    f={"mesh":mesh,"color":color}; f.update(kw); return {"type":"MeshRenderer","fields":f}
def box(name,pos,size,color,rot=None,collider=True,**kw):
    t={"position":[round(v,4) for v in pos],"scale":[round(v,4) for v in size]}
    if rot: t["rotation"]=rot
    c=[mr("box",color,**kw)]
    if collider: c.append({"type":"BoxCollider"})
    return {"name":name,"transform":t,"components":c}
def ramp(name,x,z0,width,length,deg,color,base=0.0,direction=1):
    # a slab whose top rises from (x, base, z0) along +z (or -z) at deg degrees
    th=math.radians(deg)
    a=-deg if direction>0 else deg
    upy,upz=math.cos(th),(-math.sin(th) if direction>0 else math.sin(th))
    fy,fz=math.sin(th),math.cos(th)*direction
    cy=base-0.5*upy+fy*length/2; cz=z0-0.5*upz+fz*length/2
    return box(name,[x,cy,cz],[width,1,length],color,rot=[a,0,0]), (base+math.sin(th)*length, z0+direction*math.cos(th)*length)
grass=[0.32,0.45,0.22,1]; road=[0.16,0.16,0.17,1]; line=[0.9,0.85,0.6,1]; concrete=[0.55,0.55,0.52,1]; crate=[0.55,0.4,0.22,1]
objs=list(env)
objs.append(box("Ground",[0,-0.5,0],[500,1,500],grass,receiveShadows=True))
loop={"name":"RoadLoop","children":[]}
for n,(p,s) in {"West":([-40,0.005,0],[8,0.01,128]),"East":([40,0.005,0],[8,0.01,128]),
                "North":([0,0.006,60],[88,0.01,8]),"South":([0,0.006,-60],[88,0.01,8])}.items():
    loop["children"].append(box(n,p,s,road,collider=False,castShadows=False))
for i in range(-5,6):
    loop["children"].append(box("LineW%d"%(i+5),[-40,0.012,i*11],[0.2,0.01,4],line,collider=False,castShadows=False))
    loop["children"].append(box("LineE%d"%(i+5),[40,0.012,i*11],[0.2,0.01,4],line,collider=False,castShadows=False))
objs.append(loop)
# the hill road: up at 20 degrees, across the top, down again, on the east straight's far side
hill={"name":"HillRoad","children":[]}
up,(h,zt)=ramp("Up20",80,-40,8,24,20,road)
hill["children"].append(up)
hill["children"].append(box("Top",[80,h/2,zt+10],[8,h,20],road))
down,_=ramp("Down20",80,zt+20+math.cos(math.radians(20))*24,8,24,20,road,direction=-1)
hill["children"].append(down)
hill["children"].append(box("ApproachS",[80,0.005,-52],[8,0.01,24],road,collider=False,castShadows=False))
objs.append(hill)
# a jump ramp on the west straight and a parking slope beside the loop
jump,_=ramp("JumpRamp",-40,18,7,8,12,concrete)
objs.append(jump)
park,(ph,pz)=ramp("ParkingSlope",-80,-20,12,30,15,concrete)
objs.append(park)
objs.append(box("ParkingTop",[-80,ph/2,pz+8],[12,ph,16],concrete))
# obstacles to run into
obst={"name":"Obstacles","children":[]}
k=0
for x in (-4,-2,0,2,4):
    for y in range(2 if x%4==0 else 1):
        c=box("Crate%d"%k,[x,0.5+y*1.0,58],[1,1,1],crate); c["components"].append({"type":"Rigidbody","fields":{"mass":30}}); obst["children"].append(c); k+=1
for i,x in enumerate((30,32,34)):
    b={"name":"Barrel%d"%i,"transform":{"position":[x,0.6,60]},"components":[mr("cylinder",[0.7,0.2,0.1,1]),
       {"type":"CapsuleCollider","fields":{"radius":0.4,"height":1.2}},{"type":"Rigidbody","fields":{"mass":60}}],
       "transform":{"position":[x,0.6,60],"scale":[0.8,1.2,0.8]}}
    obst["children"].append(b)
obst["children"].append(box("Wall",[40,1,-75],[10,2,1],concrete))
objs.append(obst)
# the helipad
pad={"name":"Helipad","transform":{"position":[0,0,-95]},"children":[
    {"name":"Pad","transform":{"position":[0,0.15,0],"scale":[16,0.3,16]},"components":[mr("cylinder",concrete),{"type":"BoxCollider"}]},
    box("H1",[-2,0.31,0],[0.6,0.02,5],[0.95,0.95,0.9,1],collider=False),
    box("H2",[2,0.31,0],[0.6,0.02,5],[0.95,0.95,0.9,1],collider=False),
    box("H3",[0,0.31,0],[4,0.02,0.6],[0.95,0.95,0.9,1],collider=False)]}
objs.append(pad)
objs.append({"template":"Helicopter","name":"Helicopter","transform":{"position":[0,0.31,-95]}})
objs.append({"template":"Car","name":"Car","transform":{"position":[-40,0.05,-45]},
             "overrides":{"":{"UseVehicleNew2":{"PlayerObject":"Player"}}}})
objs.append({"template":"Player","name":"Player","transform":{"position":[-37.6,1.1,-45],"rotation":[0,-90,0]}})
def rect(amin,amax,pivot,pos,size):
    return {"type":"UIRect","fields":{"anchorMin":amin,"anchorMax":amax,"pivot":pivot,"anchoredPosition":pos,"sizeDelta":size}}
def label(text,size=20,color=[1,1,1,0.9]):
    return {"name":"Label","components":[rect([0,0],[1,1],[0.5,0.5],[0,0],[0,0]),{"type":"UIText","fields":{"text":text,"fontSize":size,"alignment":"MiddleCenter","color":color}}]}
def button(name,pos,text,w=120,h=90):
    return {"name":name,"components":[rect([1,0],[1,0],[1,0],pos,[w,h]),{"type":"UIImage","fields":{"color":[0.1,0.1,0.12,0.45]}},{"type":"TouchButton"}],"children":[label(text)]}
canvas={"name":"Canvas","components":[{"type":"Canvas","fields":{"referenceResolution":[1280,720]}}],"children":[
  {"name":"HelpBack","components":[rect([0,1],[0,1],[0,1],[18,-14],[600,88]),{"type":"UIImage","fields":{"color":[0.05,0.07,0.1,0.55],"raycastTarget":False}}]},
  {"name":"Help","components":[rect([0,1],[0,1],[0,1],[30,-20],[580,80]),{"type":"UIText","fields":{"text":
     "E: get in    hold E: get out    middle mouse: turn the camera, wheel: zoom\nCar: W / right trigger drives, S / left trigger brakes (backs up from a stop),\n     A / D steer, Space handbrake\nHelicopter: mouse tilts, A / D turn, S pushes down",
     "fontSize":15,"lineSpacing":1.1,"color":[0.95,0.97,1,1]}}]},
  {"name":"RootCross","components":[rect([0.5,0.5],[0.5,0.5],[0.5,0.5],[0,0],[40,40])],"children":[
     {"name":"CrossH","components":[rect([0.5,0.5],[0.5,0.5],[0.5,0.5],[0,0],[18,2]),{"type":"UIImage","fields":{"color":[1,1,1,0.8],"raycastTarget":False}}]},
     {"name":"CrossV","components":[rect([0.5,0.5],[0.5,0.5],[0.5,0.5],[0,0],[2,18]),{"type":"UIImage","fields":{"color":[1,1,1,0.8],"raycastTarget":False}}]}]},
  {"name":"UseKey","active":False,"components":[rect([0.5,0.5],[0.5,0.5],[0.5,0.5],[0,-70],[220,40]),{"type":"UIImage","fields":{"color":[0,0,0,0.5],"raycastTarget":False}}],
     "children":[label("[E]  Get in",20,[1,0.95,0.6,1])]},
  {"name":"OffScree","components":[rect([0,0],[1,1],[0.5,0.5],[0,0],[0,0]),{"type":"OffScreenIndicator","fields":{"arrows":[None,"Canvas/OffScree/CarArrow"],"edgeMargin":34}}],
     "children":[{"name":"CarArrow","active":False,"components":[rect([0.5,0.5],[0.5,0.5],[0.5,0.5],[0,0],[56,30]),{"type":"UIImage","fields":{"color":[1,0.55,0.1,0.85],"raycastTarget":False}}],
        "children":[label("CAR",16,[0,0,0,1])]}]},
  {"name":"LookArea","components":[rect([0.5,0],[1,1],[0.5,0.5],[0,0],[0,0]),{"type":"UIImage","fields":{"color":[1,1,1,0]}},{"type":"TouchJoystick","fields":{"stick":"Look","mode":"Drag"}}]},
  {"name":"Joystick","components":[rect([0,0],[0,0],[0.5,0.5],[150,150],[200,200]),{"type":"UIImage","fields":{"color":[1,1,1,0.15]}},{"type":"TouchJoystick","fields":{"stick":"Joystick","knob":"Canvas/Joystick/Knob"}}],
     "children":[{"name":"Knob","components":[rect([0.5,0.5],[0.5,0.5],[0.5,0.5],[0,0],[80,80]),{"type":"UIImage","fields":{"color":[1,1,1,0.4]}}]}]},
  button("UseButton",[-60,60],"USE"),
  button("JumpButton",[-200,60],"JUMP"),
  button("ThrottleButton",[-60,170],"GAS"),
  button("HandbrakeButton",[-200,170],"BRAKE"),
  button("DescendButton",[-340,60],"DOWN")]}
objs.append(canvas)
def gauge(name,pos,size,font,color):
    return {"name":name,"components":[rect([1,1],[1,1],[1,1],pos,size),{"type":"UIText","fields":{"text":"","fontSize":font,"alignment":"MiddleRight","color":color}}]}
objs.append({"name":"VehicleCanvas","components":[{"type":"Canvas","fields":{"referenceResolution":[1280,720]},"enabled":False}],"children":[
  {"name":"GaugeBack","components":[rect([1,1],[1,1],[1,1],[-14,-10],[200,104]),{"type":"UIImage","fields":{"color":[0.04,0.06,0.09,0.45],"raycastTarget":False}}]},
  {"name":"SpeedLabel","components":[rect([1,1],[1,1],[1,1],[-24,-14],[180,18]),{"type":"UIText","fields":{"text":"SPEED","fontSize":14,"alignment":"MiddleRight","color":[0.85,0.88,0.92,0.85]}}]},
  gauge("Speed",[-24,-30],[180,40],32,[1,1,1,1]),
  gauge("Fuel",[-24,-72],[180,30],20,[1,0.85,0.45,1])]})
objs.append({"name":"HUD","components":[{"type":"HUDManager","fields":{"RootCross":"Canvas/RootCross","UseKey":"Canvas/UseKey",
  "HUD_Vehicle":"VehicleCanvas","KMH":"VehicleCanvas/Speed","Fuel":"VehicleCanvas/Fuel"}}]})
json.dump({"name":"vehicles","objects":objs},open(W+'data/scenes/vehicles.json','w'),indent=1)
