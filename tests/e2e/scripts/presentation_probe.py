# Sound and random numbers from a script: the login music's component found by name, an
# effect loaded from an archive and played, and the shared random sequence printed.
import Engine
import Host

print("probe: random", [Host.GCRandom.Range(0, 1000000) for _ in range(4)])
audio = Engine.Find("AudioPlayer").GetComponent("GCAudio")
print("probe: music", audio.EnableMusic, audio.EnableSound)
video = Engine.Find("VideoPlayer").GetComponent("GCVideo")
print("probe: video player", video.video_player is not None)
source = audio.PlayLoginMusic()
print("probe: login music", source is not None and source.isPlaying and source.loop)
