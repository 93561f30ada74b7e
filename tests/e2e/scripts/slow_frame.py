# A per-frame callback that takes 30 ms in frame 10 (over the 25 ms budget) and quits in
# frame 20, with a per-second callback beside it: what the frame profiler must point at.
import time

import Engine
import Host


def on_frame() -> None:
    frame = Host.GCTime.Instance.UpdateCnt
    if frame == 10:
        time.sleep(0.03)
    if frame == 20:
        Engine.Quit(0)


def each_second() -> None:
    pass


Host.GCTime.Instance.UpdateCallback += on_frame
Host.GCTime.Instance.SecondCallback += each_second
