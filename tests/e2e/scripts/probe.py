# A short client run driven from a script: the bridge modules, the pack format, a per-frame
# callback, and a clean quit.
import sys

import Engine
import Host

frames = []


def on_frame():
    frames.append(Host.GCTime.Instance.UpdateCnt)
    if len(frames) == 5:
        print("probe: frames", frames[0], "to", frames[-1])
        print("probe: sys.path", sys.path)
        Engine.Quit(0)


value = {"id": 7, "name": "probe", "list": [1, 2, None, True]}
packer = Host.GCPack()
packer.PackObj(value)
reader = Host.GCPack()
reader.Unpack(packer.GetByteArray().GetBytes())
print("probe: round trip", reader.UnpackObj() == value)
Host.GCTime.Instance.UpdateCallback += on_frame
print("probe: python", sys.version.split()[0])
