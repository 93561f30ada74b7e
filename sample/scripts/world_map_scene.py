# The sample world map, built through Host the way the game's scripts build theirs: a
# 64 x 64 tile world of grass with a walled province of farmland in its middle, four cities
# with their name labels (one counting down), and one army marching out of the capital with
# its countdown label. The camera looks down on the whole province from the south-west.
#
#   gchost --app <build>/sample_app --data DIR --frame-ms 16 \
#          --script sample/scripts/world_map_scene.py
#
# The archives come from sample/worldmap, built into the package's streaming/worldmap. The
# scene stands complete from its first frame on and the run ends after frame LAST_FRAME
# (Engine.FrameCount() == 90), so a picture of frame 90 ("--snapshot 90:FILE.png") shows
# it. One line sums up what was built:
#   world map: tiles T on screen, surfaces S, objects O, labels L, lines N, ...
import Engine
import Host

LAST_FRAME = 90
# World-space labels are laid out in UI pixels; this many scene units per pixel makes a city
# label about three tiles wide. City labels float LABEL_HEIGHT units over the ground, so
# that the ground in front of a city does not hide their lower part.
LABEL_SCALE = 0.04
LABEL_HEIGHT = 2.5
NOW = 1700000000  # server time of the scene, Unix seconds

WORLD_TILES, VIEW_TILES, BLOCK_TILES = 64, 8, 4
GRID = 2
# The province: tiles 24..35 along both axes, three blocks a side (every nine-slice piece).
PROVINCE = (24, 24, 36, 36)
# The tile under the screen centre: the province's middle, a little toward the camera, so
# that the whole province shows.
CENTRE = (28, 28)

# (template, tile, name, seconds left on its countdown or 0)
CITIES = [
    ("world_city_capital", (29, 29), "洛阳", 0),
    ("world_city_town", (26, 32), "许昌", 0),
    ("world_city_fort", (32, 25), "虎牢关", 3725),
    ("world_city_town", (37, 33), "官渡", 0),
]
# The army marches from the capital to the city outside the walls, a third of the way done.
MARCH_FROM, MARCH_TO = (29, 29), (37, 33)
MARCH_DONE, MARCH_LEFT = 60, 120  # seconds since departure and until arrival

# Decoration templates by a quarter's value in the decoration code: 2 and 4 a wall facing
# along grid x, 3 and 5 one facing along grid y, 4 and 5 with a post at the end, 6 an outer
# corner post, 7 plain ground (an empty object).
DECORATION = {2: "wall_x", 3: "wall_y", 4: "end_x", 5: "end_y", 6: "corner"}


def sid(text):
    return Host.GCHelp.Instance.RegisterStringId(text)


def template(stem):
    """String id of a template's public archive path."""
    return sid("-%s.prefab.ab" % stem)


def set_up_assets():
    folder = Engine.StreamingAssetsPath() + "/worldmap"
    Host.GCPrefab.Instance.SetGfxFolder(folder, folder)
    Host.UIPackage.AddPackage(folder + "/world_labels.ab")
    sid("-")  # string id 0 means "no decoration": keep it off the templates


def set_up_ground():
    g = Host.GridEditorMgr.Instance
    g.InitSurface(BLOCK_TILES, "-world_ground")
    # The province first: a block takes the first area holding it, and the decorations
    # border the next-to-last area. Area 1 (grass everywhere) has its centre piece only.
    g.RegResourceType(2, PROVINCE[0], PROVINCE[1], PROVINCE[2], PROVINCE[3], False)
    g.RegResourceType(1, 0, 0, WORLD_TILES, WORLD_TILES, True)
    for q in range(4):
        for value in range(2, 8):
            name = "world_deco_plain" if value == 7 else "world_deco_%s_%d" % (DECORATION[value], q)
            g.RegGridDecorateLinkToStringID(value | (q << 8), template(name))


def set_up_camera():
    w = Host.WorldMapMgr.Instance
    w.Init(WORLD_TILES, VIEW_TILES)
    w.GridSize = GRID
    go = Engine.GameObject("WorldMainCamera")
    cam = go.AddComponent("Camera")
    cam.fieldOfView = 45
    go.transform.localEulerAngles = Engine.Vector3(50, 45, 0)
    go.transform.position = Engine.Vector3(0, 28, 0)
    w.InitScreen(cam)
    # Labels turn to the camera's rotation once, when they first update.
    Host.Billboard.SetTargetRotation(go.transform.rotation)
    # The measured half extents are about the screen centre, but a tilted view reaches
    # further at the top: the margin keeps the far corners covered.
    Host.ScreenMgr.Instance.ExtendRingCnt = 8
    cx, cy = CENTRE
    ground = Engine.Vector3(GRID * (cy + 0.5), 0, GRID * (cx + 0.5))
    go.transform.position = ground - w.center_delta
    # Its late update hands the position to the grid, which fills the screen.
    go.AddComponent("WorldMapCamera")
    return go


def place_cities():
    labels = Host.GridUIMgr.Instance
    labels.GridUIPackageName = "world_labels"
    labels.RemainingTimeName = "time"
    labels.CountDownFormatTemp = "{0:D2}:{1:D2}:{2:D2}"
    views = Host.ViewMgr.Instance
    w = Host.WorldMapMgr.Instance
    label_id = sid("city_label")
    placed = []
    for stem, (x, y), name, left in CITIES:
        view = views.GetView(w.GridToView(x), w.GridToView(y))
        if view is None:
            view = views.AddView(w.GridToView(x), w.GridToView(y))
        view.AddGridObject(x, y, template(stem), int(Host.GridObjectPos.half), 1)
        # In front of the city as the camera sees it: 2 units from the tile corner toward it.
        ui = view.AddGridUI(x, y, label_id, -20000, -20000, NOW + left if left else 0, 1)
        ui.GetChild("name").text = name
        placed.append(ui)
    return placed


def start_march():
    a = Host.ArmyLineMgr.Instance
    a.Init(template("world_march_target"))
    a.RegTroopPrefabId(0, template("world_troop_0"), 0)
    a.RegColorIndexPrefabId(0, template("world_march_line_0"))
    a.UIPackage = "world_labels"
    a.UIComponent = "troop_label"
    a.UIOffset = Engine.Vector3(0, 1.6, 0)
    line = a.Add(1)
    line.fx, line.fy = MARCH_FROM
    line.tx, line.ty = MARCH_TO
    line.start_time = NOW - MARCH_DONE
    line.end_time = NOW + MARCH_LEFT
    line.need_update_line = True
    line.color_index = 0
    line.troop_index = 0
    line.Reset()
    return line


def scale_labels(line):
    """Gives the world-space labels their size and lifts the city labels off the ground."""
    size = Engine.Vector3(LABEL_SCALE, LABEL_SCALE, LABEL_SCALE)
    root = Host.GridUIMgr.Instance.GridUIRoot.transform
    for i in range(root.childCount):
        label = root.GetChild(i)
        label.localScale = size
        at = label.position
        label.position = Engine.Vector3(at.x, LABEL_HEIGHT, at.z)
    troop = line.TroopGameObject
    label = troop.transform.Find("ArmyLineUI") if troop is not None else None
    if label is not None:
        label.localScale = size


def main():
    # Marks where the scene's part of the log begins (the start-up's own lines come before).
    Host.GCIO.Instance.WriteLine("world map scene: building")
    Host.GCTime.Instance.ServerUnixTime = NOW
    # The start-up's full-screen panel would cover the map in every picture; the game takes
    # it down once it starts, and so does the scene.
    Host.GCHiddenRule.Instance.DestroyLauguageComponent()
    set_up_assets()
    set_up_ground()
    set_up_camera()
    cities = place_cities()
    line = start_march()

    def on_frame():
        scale_labels(line)
        if Engine.FrameCount() < LAST_FRAME:
            return
        screen = Host.ScreenMgr.Instance
        troop = line.TroopGameObject
        # The troop carries its countdown label.
        troop_label = troop is not None and troop.transform.Find("ArmyLineUI") is not None
        # How far along the line the troop stands, in percent of the distance.
        (fx, fy), (tx, ty) = MARCH_FROM, MARCH_TO
        start = Engine.Vector3(GRID * (fy + 0.5), 0, GRID * (fx + 0.5))
        target = Engine.Vector3(GRID * (ty + 0.5), 0, GRID * (tx + 0.5))
        done = (troop.transform.position - start).magnitude if troop else 0.0
        march = round(100 * done / (target - start).magnitude)
        print("world map: tiles %d on screen, surfaces %d, objects %d, labels %d, lines %d, "
              "centre (%d, %d), countdown %s, march %d%%, frame %d" % (
                  screen.GridEditorCnt,
                  Host.GridEditorMgr.Instance.GridSurfaceRoot.transform.childCount,
                  Host.GridObjectMgr.Instance.GridObjectRoot.transform.childCount,
                  Host.GridUIMgr.Instance.GridUIRoot.transform.childCount + troop_label,
                  1 if Host.ArmyLineMgr.Instance.GetArmyLine(line.ArmyLineId) else 0,
                  Host.WorldMapMgr.Instance.ScreenCenterGridX,
                  Host.WorldMapMgr.Instance.ScreenCenterGridY,
                  cities[2].GetChild("time").text, march, Engine.FrameCount()), flush=True)
        Engine.Quit(0)

    Host.GCTime.Instance.UpdateCallback += on_frame


main()
