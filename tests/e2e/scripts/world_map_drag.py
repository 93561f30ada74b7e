# Drives the world-map camera with a finger sequence queued frame by frame, then prints the
# tile under the screen centre that the grid reports, before and after the drag.
import Engine
import Host

W = Host.WorldMapMgr.Instance
W.Init(100, 10)
W.GridSize = 2
go = Engine.GameObject("WorldMainCamera")
cam = go.AddComponent("Camera")
cam.fieldOfView = 90
go.transform.position = Engine.Vector3(0, 11, 0)
go.transform.localEulerAngles = Engine.Vector3(90, 0, 0)
W.InitScreen(cam)
go.transform.position = Engine.Vector3(101, 11, 101)

Engine.GameObject("TouchInput").AddComponent("TouchInput")
camera = go.AddComponent("WorldMapCamera")
camera.DragRatio = 0.1
camera.SetUse(True)
stops = []
camera.SceneDragStopCall = lambda pos: stops.append((pos.x, pos.y))
# At the press the camera has not moved yet and its late updates have set the centre.
camera.SceneDownCall = lambda pos: print("drag: before", (W.ScreenCenterGridX, W.ScreenCenterGridY))

T = Host.TouchInput
began, moved, ended = Engine.TouchPhase.Began, Engine.TouchPhase.Moved, Engine.TouchPhase.Ended
# A press, a move past the drag threshold (the drag starts there), 100 pixels more to the
# left, and the release.
T.QueueFinger(2, 1, 640, 360, began)
T.QueueFinger(3, 1, 540, 360, moved)
T.QueueFinger(4, 1, 440, 360, moved)
T.QueueFinger(5, 1, 440, 360, ended)

frames = []


def on_frame():
    frames.append(1)
    if len(frames) == 10:
        print("drag: after", (W.ScreenCenterGridX, W.ScreenCenterGridY))
        print("drag: camera x", round(go.transform.position.x, 3))
        print("drag: stops", stops)
        print("drag: owner after release", T.GetMonopolyHandler())
        Engine.Quit(0)


Host.GCTime.Instance.UpdateCallback += on_frame
