/*
 * Publishes sound, video and random numbers to Python. Components are reached through Ref<T> and
 * Live() at each call, so a script holds references and does not own them. GCAudio plays clips by
 * numeric id and may hand back the AudioSource in use, as GCVideo does with its VideoPlayer; such
 * results pass through RefOrNone, so a script has to expect None. GCRandom differs in being static
 * functions over one shared generator.
 */
#include "host/presentation/bind_presentation.h"

#include <pybind11/pybind11.h>

#include "engine/core/random.h"
#include "host/presentation/gc_audio.h"
#include "host/presentation/gc_video.h"
#include "host/script/delegate_bridge.h"
#include "host/script/script_ref.h"

namespace host {

namespace py = pybind11;
using script::Ref;

namespace {

// Wraps a component pointer for a script, with null becoming None. Ref<T> has to be a registered
// pybind11 class by the time this runs, or the cast raises; the classes bound here cover the audio
// source and the video player.
template <class T>
py::object RefOrNone(T* p) {
  return p ? py::cast(Ref<T>{p}) : py::none();
}

void BindAudioSource(py::module_& m) {
  using S = engine::AudioSource;
  py::class_<Ref<S>>(m, "AudioSource")
      .def_property(
          "volume", [](const Ref<S>& r) { return r.Live().volume(); },
          [](const Ref<S>& r, float v) { r.Live().SetVolume(v); }, "Volume from 0 to 1.")
      .def_property(
          "loop", [](const Ref<S>& r) { return r.Live().loop; },
          [](const Ref<S>& r, bool v) { r.Live().loop = v; }, "Whether the clip repeats.")
      .def_property(
          "time", [](const Ref<S>& r) { return r.Live().time(); },
          [](const Ref<S>& r, float v) { r.Live().SetTime(v); }, "Seconds into the clip.")
      .def_property_readonly(
          "isPlaying", [](const Ref<S>& r) { return r.Live().isPlaying(); },
          "Whether anything plays on it.")
      .def_property_readonly(
          "clipLength",
          [](const Ref<S>& r) {
            // The clip is fetched once, so the pointer tested is the one whose length is read.
            auto c = r.Live().clip();
            return c ? c->length() : 0.f;
          },
          "Seconds of its clip; 0 without one.")
      .def(
          "Play", [](const Ref<S>& r) { r.Live().Play(); }, "Plays its clip from its time.")
      .def(
          "Stop", [](const Ref<S>& r) { r.Live().Stop(); }, "Stops and rewinds.")
      .def_property_readonly("alive", &Ref<S>::alive, "Whether the component still exists.");
  script::ComponentTable::Instance().Register<S>("AudioSource");
}

void BindAudio(py::module_& m) {
  using A = GCAudio;
  // Clips go by ids that the script chooses: SyncLoad comes first, the Play calls name the id, and
  // Unload ends it. Ids 7 and 8 loaded from one path give PathRefCount 2; Unload(7) leaves 1, and
  // Unload(8) closes the archive.
  py::class_<Ref<A>>(m, "GCAudio")
      .def(
          "Init", [](const Ref<A>& r) { r.Live().Init(); },
          "Loads the saved switches and starts the login music.")
      .def(
          "SaveConfig", [](const Ref<A>& r) { r.Live().SaveConfig(); },
          "Writes the music and sound switches to their file.")
      .def_property(
          "EnableMusic", [](const Ref<A>& r) { return r.Live().EnableMusic(); },
          [](const Ref<A>& r, bool on) { r.Live().SetEnableMusic(on); },
          "The music switch; off stops the music.")
      .def_property(
          "EnableSound", [](const Ref<A>& r) { return r.Live().EnableSound(); },
          [](const Ref<A>& r, bool on) { r.Live().SetEnableSound(on); },
          "The sound switch; off stops every effect.")
      .def_property(
          "EnableEffectCD", [](const Ref<A>& r) { return r.Live().EnableEffectCD(); },
          [](const Ref<A>& r, bool on) { r.Live().SetEnableEffectCD(on); },
          "Whether an effect waits for its clip's end before it replays.")
      .def(
          "SyncLoad",
          [](const Ref<A>& r, int32_t id, const std::string& path) { r.Live().SyncLoad(id, path); },
          "Loads the clip of an archive under an id.")
      .def(
          "Unload", [](const Ref<A>& r, int32_t id) { r.Live().Unload(id); },
          "Drops an id; the last id of an archive closes it.")
      .def(
          "PathRefCount",
          [](const Ref<A>& r, const std::string& path) { return r.Live().PathRefCount(path); },
          "How many ids use the clip of an archive path.")
      .def(
          "PlayLoginMusic", [](const Ref<A>& r) { return RefOrNone(r.Live().PlayLoginMusic()); },
          "Plays the built-in login music with its fade-in.")
      .def(
          "PlayMainMusic",
          [](const Ref<A>& r, int32_t id) { return RefOrNone(r.Live().PlayMainMusic(id)); },
          "Plays an id's clip as the looping main music.")
      .def(
          "PlayAdditionMusic",
          [](const Ref<A>& r, int32_t id, float fade) {
            return RefOrNone(r.Live().PlayAdditionMusic(id, fade));
          },
          "Layers an id's clip on the main music, fading in.")
      .def(
          "StopAdditionMusic",
          [](const Ref<A>& r, float fade) { r.Live().StopAdditionMusic(fade); },
          "Fades the layered track out.")
      .def(
          "PlaySound", [](const Ref<A>& r, int32_t id) { r.Live().PlaySound(id); },
          "Plays an id's effect once.")
      .def(
          "PlaySoundLoop", [](const Ref<A>& r, int32_t id) { return r.Live().PlaySoundLoop(id); },
          "Loops an id's effect; gives its length in seconds.")
      .def(
          "StopSound", [](const Ref<A>& r, int32_t id) { r.Live().StopSound(id); },
          "Stops an id's effect and its cooldown.")
      .def_property_readonly("alive", &Ref<A>::alive, "Whether the component still exists.");
  script::ComponentTable::Instance().Register<A>("GCAudio");
}

void BindVideoPlayer(py::module_& m) {
  using P = engine::VideoPlayer;
  // Only readings are bound here; a script plays, pauses and seeks through GCVideo. Times are in
  // milliseconds, unlike the seconds of AudioSource. "frame" counts decoded frames since the load,
  // so after a seek it does not give the position; "time" does.
  py::class_<Ref<P>>(m, "VideoPlayer")
      .def_property_readonly(
          "duration", [](const Ref<P>& r) { return r.Live().duration(); },
          "Length in milliseconds.")
      .def_property_readonly(
          "frameRate", [](const Ref<P>& r) { return r.Live().frameRate(); }, "Frames per second.")
      .def_property_readonly(
          "time", [](const Ref<P>& r) { return r.Live().time(); },
          "Playback position in milliseconds.")
      .def_property_readonly(
          "frame", [](const Ref<P>& r) { return r.Live().framesDecoded(); },
          "Frames decoded since the load.")
      .def_property_readonly(
          "isPlaying", [](const Ref<P>& r) { return r.Live().isPlaying(); }, "Whether it plays.")
      .def_property_readonly(
          "isPrepared", [](const Ref<P>& r) { return r.Live().isPrepared(); },
          "Whether the file is open and ready.")
      .def_property_readonly("alive", &Ref<P>::alive, "Whether the component still exists.");
  script::ComponentTable::Instance().Register<P>("VideoPlayer");
}

void BindVideo(py::module_& m) {
  using V = GCVideo;
  py::class_<Ref<V>> cls(m, "GCVideo");
  // Binds one callback field as a property. The outer lambda may capture by reference because it
  // runs only inside this function, but the getter and setter live as long as the class, so they
  // copy the member pointer.
  auto callback = [&](const char* name, EmptyDelegate V::*field, const char* doc) {
    cls.def_property(
        name, [field](const Ref<V>& r) { return script::DelegateValue<>{r.Live().*field}; },
        [field](const Ref<V>& r, py::object v) {
          // The new delegate is made before the field is touched, so a value that cannot be
          // converted raises and leaves the old callback in place.
          EmptyDelegate now = script::ToDelegate<>(v, "EmptyDelegate");
          EmptyDelegate old = std::move(r.Live().*field);
          r.Live().*field = now;
          // Releasing comes last, when the field already holds the new delegate, so the component
          // does not refer to the old one while it is let go.
          script::ReleaseReplaced(old, now);
        },
        doc);
  };
  // UnloadVideo drops both callbacks, so a script that plays another video after it has to set
  // them again.
  callback("play_start_callback", &V::play_start_callback, "Called once at the first frame.");
  callback("play_end_callback", &V::play_end_callback, "Called once at the video's end.");
  cls.def(
         "PlayVideo",
         [](const Ref<V>& r, const std::string& path) {
           return RefOrNone(r.Live().PlayVideo(path));
         },
         "Loads a video; it plays once ready.")
      .def(
          "SetStretch", [](const Ref<V>& r) { r.Live().SetStretch(); },
          "Fills the screen ignoring the aspect ratio.")
      .def(
          "VideoLoop", [](const Ref<V>& r, bool loop) { r.Live().VideoLoop(loop); },
          "Turns auto-play on and sets looping.")
      .def(
          "PauseVideo", [](const Ref<V>& r) { r.Live().PauseVideo(); }, "Pauses the video.")
      .def(
          "ResumeVideo", [](const Ref<V>& r) { r.Live().ResumeVideo(); }, "Plays the video on.")
      .def(
          "Seek", [](const Ref<V>& r, int32_t percent) { r.Live().Seek(percent); },
          "Moves to a percentage of the duration.")
      .def(
          "OnFirstFrameReady", [](const Ref<V>& r) { r.Live().OnFirstFrameReady(); },
          "Handles the player's first frame.")
      .def(
          "OnReady", [](const Ref<V>& r) { r.Live().OnReady(); }, "Handles the player's ready.")
      .def(
          "OnEnd", [](const Ref<V>& r) { r.Live().OnEnd(); }, "Handles the player's end.")
      .def(
          "UnloadVideo", [](const Ref<V>& r) { r.Live().UnloadVideo(); },
          "Stops, unloads and hides the video, dropping both callbacks.")
      .def_property_readonly(
          "video_player", [](const Ref<V>& r) { return RefOrNone(r.Live().player()); },
          "The player among its children, or None.")
      .def_property_readonly("alive", &Ref<V>::alive, "Whether the component still exists.");
  script::ComponentTable::Instance().Register<V>("GCVideo");
}

void BindRandom(py::module_& m) {
  using R = engine::Random;
  // The generator is a C++ singleton, so py::nodelete keeps Python from destroying it. C++ code
  // drawing from R::Instance() shares the sequence, and a Seed from a script restarts it for both.
  // The upper bound of Range is left out: Range(1, 7) gives 1 to 6.
  py::class_<R, std::unique_ptr<R, py::nodelete>>(m, "GCRandom")
      .def_static(
          "Seed", [](uint64_t s) { R::Instance().Seed(s); }, "Restarts the shared sequence.")
      .def_static(
          "Range", [](int32_t lo, int32_t hi) { return R::Instance().Range(lo, hi); },
          "A whole number from lo up to but not including hi.")
      .def_static(
          "Value", [] { return R::Instance().Value(); }, "A fraction from 0 up to 1.");
}

}  // namespace

// The order is free, since the functions need each other's types only when a script calls them.
// Run this once per process: a second run would register the same types again, which pybind11
// refuses with an error.
void bind_presentation(py::module_& m) {
  BindAudioSource(m);
  BindAudio(m);
  BindVideoPlayer(m);
  BindVideo(m);
  BindRandom(m);
}

}  // namespace host
