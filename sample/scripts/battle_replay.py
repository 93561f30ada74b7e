# Replays one battle report of the sample battle headless: loads the battle scene from the
# package, describes the report through Host.FightWrapper, prints each step as it plays and
# a closing summary line, then quits with status 0 (1 when the battle cannot be played, 3
# when it does not end in time).
#
#   gchost --app <build>/sample_app --data DIR --frame-ms 16 --seed N --script battle_replay.py
import Engine
import Host

W = Host.FightWrapper.Instance
P = Host.GCPrefab.Instance

# The package streams every archive of the sample battle as battle/<name>; archive paths
# starting with "-" are public ones.
ARCHIVES = ["battle_scene", "buff_shield", "buff_shield_fx", "captain_blue", "captain_red",
            "formation_ranks", "marker_enemy", "marker_enemy_select", "marker_my",
            "marker_my_select", "number_dec", "number_inc", "phase_charge", "phase_heal",
            "phase_sweep", "phase_volley", "soldier_blue", "soldier_blue_light", "soldier_red",
            "soldier_red_light", "team_blue", "team_red"]
PREFABS = {10: "soldier_blue", 11: "soldier_red", 12: "soldier_blue_light",
           13: "soldier_red_light", 14: "captain_blue", 15: "captain_red", 901: "marker_my",
           902: "marker_enemy", 903: "marker_my_select", 904: "marker_enemy_select",
           905: "number_inc", 906: "number_dec", 907: "buff_shield_fx"}
PLAYS = {100: "team_blue", 101: "team_red", 200: "phase_charge", 201: "phase_sweep",
         202: "phase_volley", 203: "phase_heal", 300: "buff_shield"}
FORMATIONS = {1: "formation_ranks"}
# A battle that has not ended after this many frames is a fault of the host.
MAX_FRAMES = 20000


def prefab_path(name):
    return "-battle/%s.prefab.ab" % name


def data_path(name):
    return "-battle/%s.ab" % name


def register():
    P.SetGfxFolder(Host.GCIO.Instance.GetPresistenceFolderPath("gfx/public"),
                   Host.GCIO.Instance.GetPresistenceFolderPath("gfx/private"))
    paths = dict((n, data_path(n)) for n in ARCHIVES)
    paths.update((n, prefab_path(n)) for n in PREFABS.values())
    for name in ARCHIVES:
        if not Host.GCHelp.Instance.AddSoftDownload(P.GetGfxABFilePath(paths[name]),
                                                    "battle/" + name):
            raise RuntimeError("the package does not hold battle/" + name)
    for i, name in PREFABS.items():
        W.RegisterPrefab(i, prefab_path(name))
    for i, name in PLAYS.items():
        W.RegisterPlay(i, data_path(name))
    for i, name in FORMATIONS.items():
        W.RegisterFormation(i, data_path(name))
    W.my_grid_effect, W.enemy_grid_effect = 901, 902
    W.my_grid_effect_select, W.enemy_grid_effect_select = 903, 904
    W.inc_hp_effect, W.dec_hp_effect = 905, 906


# The report: config positions 4, 3 (keys 1, 2) against -4, -3 (keys -1, -2). Blows vary
# with the run's seed; a killing blow takes what is left, so every seed tells the same story.
BLUE_FRONT, BLUE_BACK, RED_FRONT, RED_BACK = 1, 2, 11, 12
MAX_HP = {BLUE_FRONT: 1000, BLUE_BACK: 800, RED_FRONT: 1000, RED_BACK: 900}
report_hp: dict = {}


def blow(unit, base):
    """The HP change of a blow of about base; "kill" takes all that is left."""
    if base == "kill":
        delta = -report_hp[unit]
    elif base > 0:
        delta = min(base, MAX_HP[unit] - report_hp[unit])
    else:
        delta = max(base + Host.GCRandom.Range(-50, 51), 1 - report_hp[unit])
    report_hp[unit] += delta
    return delta


def phase(actor, play, skill, hits, buffs=(), removals=()):
    W.BeginPhaseFun(actor, play, skill)
    for target, base in hits:
        W.BeginTargetFun(target)
        delta = blow(target, base)
        W.ChangeHPFun(target, delta, report_hp[target])
        for key, unit in buffs:
            if unit == target:
                W.CreateBuffFun(key, unit, 300)
        for key in removals:
            W.RemoveBuffFun(key)
        W.EndTargetFun()
        removals = ()
    W.EndPhaseFun()


def describe_report():
    report_hp.update(MAX_HP)
    W.BeginFightFun()
    W.CreateUnitFun(BLUE_FRONT, 4, MAX_HP[BLUE_FRONT], 100)
    W.CreateUnitFun(BLUE_BACK, 3, MAX_HP[BLUE_BACK], 100)
    W.CreateUnitFun(RED_FRONT, -4, MAX_HP[RED_FRONT], 101)
    W.CreateUnitFun(RED_BACK, -3, MAX_HP[RED_BACK], 101)
    W.ChangeRoundFun(1)
    phase(BLUE_FRONT, 200, 11, [(RED_FRONT, -400)])
    phase(RED_FRONT, 201, 21, [(BLUE_FRONT, -150), (BLUE_BACK, -150)])
    phase(BLUE_BACK, 203, 12, [(BLUE_FRONT, 150)], buffs=[(1, BLUE_FRONT)])
    phase(RED_BACK, 202, 22, [(BLUE_FRONT, -200)])
    W.ChangeRoundFun(2)
    phase(BLUE_FRONT, 200, 11, [(RED_FRONT, "kill")])
    phase(RED_BACK, 201, 21, [(BLUE_FRONT, -100), (BLUE_BACK, -100)], removals=[1])
    phase(BLUE_BACK, 202, 13, [(RED_BACK, -300)])
    W.ChangeRoundFun(3)
    phase(BLUE_FRONT, 200, 11, [(RED_BACK, "kill")])
    W.EndFightFun(1)


class Run:
    """What the replay has seen so far."""
    frames = 0
    seconds = 0.0
    playing = False
    loaded = False
    round = 0
    hp: dict = {}  # config position -> HP


state = Run()


def say(text):
    print("battle: [%d] %s" % (state.frames, text))


def on_add_team(pos, max_hp):
    state.hp[pos] = max_hp
    say("team %d placed, hp %d" % (pos, max_hp))


def on_team_hp(pos, hp):
    state.hp[pos] = hp
    say("team %d hp %d%s" % (pos, hp, " (down)" if hp <= 0 else ""))


def on_round(r):
    state.round = r
    say("round %d" % r)


def on_distance(pos):
    W.cur_fight_distance = 4


def on_skill(text):
    say("skill %s" % text)
    # The announced skill cycles the markers of the other side a few times.
    op = W.fight_mgr.GetCurOP()
    if op is not None and text.split("|")[1] == "21":
        op.ShowSelectTarget(0.1, 3)


def on_end(result):
    left_my = sum(1 for p, hp in state.hp.items() if p >= 0 and hp > 0)
    left_enemy = sum(1 for p, hp in state.hp.items() if p < 0 and hp > 0)
    say("end, result %d" % result)
    print("battle: summary rounds %d left %d:%d frames %d seconds %.2f" %
          (state.round, left_my, left_enemy, state.frames, state.seconds))
    state.playing = False
    Engine.Quit(0)


def callbacks():
    W.start_delegate = lambda: say("start")
    W.add_team_delegate = on_add_team
    W.set_team_hp_delegate = on_team_hp
    W.move_end_delegate = lambda: say("lines closed up")
    W.skill_show_delegate = on_skill
    W.select_grid_end_delegate = lambda: say("selection shown")
    W.create_buff_delegate = lambda text: say("buff on %s" % text)
    W.remove_buff_delegate = lambda text: say("buff off %s" % text)
    W.round_delegate = on_round
    W.play_sound_delegate = lambda sound: say("sound %d" % sound)
    W.get_distance_delegate = on_distance
    W.phase_end_delegate = lambda index: say("phase %d over" % index)
    W.prepare_end_delegate = lambda: say("last phase over")
    W.end_delegate = on_end


def on_scene(request):
    if not request.success or W.fight_mgr is None:
        print("battle: the battle scene did not load")
        Engine.Quit(1)
        return
    # The soldiers drawn for each team follow the run's seed.
    W.fight_mgr.random_seed = Host.GCRandom.Range(1, 2 ** 31 - 1)
    state.loaded = True


def on_frame():
    if state.loaded and not state.playing and state.frames == 0:
        # The manager has had its first frame: its markers stand.
        describe_report()
        if W.IsFightDataError():
            print("battle: the report failed its check at %d" % W.data_error_index)
            Engine.Quit(1)
            return
        state.playing = True
        W.PlayStart()
    if state.playing:
        state.frames += 1
        state.seconds += Engine.DeltaTime()
        if state.frames > MAX_FRAMES:
            print("battle: no end after %d frames" % MAX_FRAMES)
            Engine.Quit(3)


# The start-up's full-screen panel would cover the battle in every picture; the game takes
# it down once it starts, and so does the replay.
Host.GCHiddenRule.Instance.DestroyLauguageComponent()
register()
callbacks()
Host.GCTime.Instance.UpdateCallback += on_frame
request = Host.AsyncLoadSceneRequest()
request.ab_path = data_path("battle_scene")
request.load_scene_mode = Host.LoadSceneMode.Additive
request.complete_eh = on_scene
Host.GCSceneMgr.Instance.AsyncLoadScene(request)
