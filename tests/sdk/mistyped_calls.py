# Calls a script author gets wrong, each on a line marked "# wrong:"; the unmarked lines are
# right and must pass. tests/sdk/expect_mypy_errors.py checks that mypy, with the stubs in
# sdk/, flags exactly the marked lines.
import Engine
import Host


def on_frame() -> None:
    pass


def on_focus(focused: int) -> None:
    pass


def on_text(text: str) -> None:
    pass


clock = Host.GCTime.Instance
clock.UpdateCallback += on_frame
clock.UpdateCallback -= on_frame
clock.ApplicationFocusCallback += on_focus
clock.UpdateCallback = None
frames: int = clock.UpdateCnt
busy: bool = clock.IsRunFrameTime()
Host.GCIO.Instance.WriteLine("a line")
Engine.Quit(0)

clock.UpdateCallback += on_focus  # wrong: a per-frame callback takes no argument
clock.ApplicationFocusCallback += on_text  # wrong: the focus callback takes an int
Host.GCIO.Instance.WriteLine(3, 4)  # wrong: one text only
name: str = clock.UpdateCnt  # wrong: the frame count is an int
clock.UpdateCnt = 3  # wrong: read-only
clock.NoSuchOperation()  # wrong: not bound
Host.NoSuchClass  # wrong: not bound
Engine.Quit("zero")  # wrong: the exit status is an int


def later() -> None:
    Host.GCTime.Instance.IsRunFrameTime(25)  # wrong: takes no argument
