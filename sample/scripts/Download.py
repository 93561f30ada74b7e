# The sample's downloader, shipped as the update table's tail ("Download.pyc"). The host
# calls download_call_by_c once and call_per_100ms_by_c every 100 ms after that.
#
# The table names the files of the release: head "file_count" and "file_folder" (the
# server folder of the files), body rows "1".."file_count":
#   key, path, md5 of the installed content, answer size, "1" when gzip-compressed,
#   where it goes ("pycode": the script folder, "data": the persistent "sample_data" folder)
# Installed files are remembered in "download_manifest.txt", each only once its digest was
# checked on disk; a file that is missing or whose digest differs is downloaded again, so an
# unchanged, intact release downloads nothing.
import importlib
import os

import Host

MANIFEST = "download_manifest.txt"

_state: dict = {"pending": {}, "failed": [], "done": False, "shown": None, "installed": 0,
          "need": 0, "have": 0}


def _say(text):
    print("sample: " + text, flush=True)


def _persistent(relative):
    return Host.GCIO.Instance.GetExistFolderFilePath(relative)


def _target(where, path):
    if where == "pycode":
        return Host.GCPython.Instance.GetExistPythonPackageFilePath(path)
    return _persistent("sample_data/" + path)


def _installed(target, md5):
    """The file at target is there and holds the content of that digest."""
    if not os.path.isfile(target):
        return False
    try:
        return Host.BaseHelp.GetFileMD5(target) == md5
    except Exception:  # unreadable: not installed
        return False


def _read_manifest():
    path = _persistent(MANIFEST)
    manifest = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                cells = line.rstrip("\n").split("\t")
                if len(cells) == 2:
                    manifest[cells[0]] = cells[1]
    return manifest


def _write_manifest(manifest):
    path = _persistent(MANIFEST)
    with open(path + ".part", "w", encoding="utf-8") as f:
        for name in sorted(manifest):
            f.write("%s\t%s\n" % (name, manifest[name]))
    os.replace(path + ".part", path)


def _rows(table):
    count = int(table.GetHeadString("file_count", 1) or "0")
    for i in range(1, count + 1):
        row = table.GetBodyList(str(i))
        if row is None or len(row) < 6:
            Host.GCIO.Instance.WriteLine("GE_EXC, update table row %d is malformed" % i)
            continue
        path = row[1]
        # Paths stay inside their folder, whatever the table says.
        if not path or path.startswith("/") or ".." in path.split("/") or "\\" in path:
            Host.GCIO.Instance.WriteLine("GE_EXC, update table row %d has a bad path" % i)
            continue
        yield path, row[2], int(row[3]), row[4] == "1", row[5]


def download_call_by_c():
    update = Host.GCUpdate.Instance
    table = update.client_update_table
    folder = table.GetHeadString("file_folder", 1)
    manifest = _read_manifest()
    _state["manifest"] = manifest
    rows = list(_rows(table))
    todo = [r for r in rows
            if manifest.get(r[0]) != r[1] or not _installed(_target(r[4], r[0]), r[1])]
    _say("release %d, build %s: %d of %d files to download"
         % (update.ReleaseNumber, table.GetHeadString("build_id", 1), len(todo), len(rows)))
    if not todo:
        _finish()
        return
    group = Host.GCHttpGroup.Instance
    todo_md5 = {}
    for path, md5, size, gz, where in todo:
        request = group.HttpDownload(update.ClientUpdateHostPort, folder + path,
                                     _target(where, path), None, True, gz, True, False)
        request.NeedCheckMD5 = True
        request.NeedDownloadSize = size
        request.AfterResponse = _on_file(path, size, _target(where, path))
        # Recorded again only once the new file is verified.
        manifest.pop(path, None)
        _state["pending"][path] = request
        _state["need"] += size
        todo_md5[path] = md5
    _state["todo_md5"] = todo_md5


def _on_file(path, size, target):
    def done(answer):
        _state["pending"].pop(path, None)
        _state["have"] += size
        # An answer does not prove that its file was written (a failed synchronous write
        # hands the raw answer over): only what is on disk counts.
        if answer is None or not _installed(target, _state["todo_md5"][path]):
            _state["failed"].append(path)
        else:
            _state["manifest"][path] = _state["todo_md5"][path]
            _state["installed"] += 1
            _say("installed %s" % path)
        if not _state["pending"]:
            _all_done()
    return done


def _all_done():
    _write_manifest(_state["manifest"])
    if _state["failed"]:
        failed = ",".join(_state["failed"])
        Host.GCIO.Instance.WriteLine("GE_EXC, sample download failed: " + failed)
        _say("download failed: %s" % ", ".join(_state["failed"]))
        import Engine
        Engine.Quit(3)
        return
    _finish()


def call_per_100ms_by_c():
    if _state["done"] or not _state["pending"]:
        return
    moving = sum(r.GetWWWDownloadSize() for r in _state["pending"].values())
    shown = (min(_state["have"] + moving, _state["need"]), _state["need"])
    if shown != _state["shown"]:
        _state["shown"] = shown
        _say("progress %d %d" % shown)


def _finish():
    if _state["done"]:
        return
    _state["done"] = True
    update = Host.GCUpdate.Instance
    if _state["installed"]:
        _say("progress %d %d" % (_state["need"], _state["need"]))
    try:
        with open(_persistent("last_release_number"), "w", encoding="utf-8") as f:
            f.write(str(update.ReleaseNumber))
    except OSError as e:
        # A client that cannot keep what it installed must not pass for a started one.
        Host.GCIO.Instance.WriteLine("GE_EXC, sample cannot keep the release number: %s" % e)
        _say("cannot keep the release number: %s" % e)
        import Engine
        Engine.Quit(3)
        return
    _say("files installed: %d" % _state["installed"])
    update.SendJoinStep(50)
    Host.GCHiddenRule.Instance.SetDebugText("")
    importlib.invalidate_caches()
    game = importlib.import_module("SampleGame")
    game.start(Host.GCHiddenRule.Instance.GetStringDefineInResource("game_server_host_port"))
