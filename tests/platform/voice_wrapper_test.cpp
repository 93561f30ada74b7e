// Voice messages against the voice server on 127.0.0.1: initialisation once, upload results
// and their rounded lengths, cached and downloaded playback, and silence in release builds.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/sdk/voice_engine.h"
#include "host/frame/gc_time.h"
#include "host/platform/gcloud_voice_wrapper.h"
#include "tests/net/server_process.h"
#include "tests/platform/platform_fixture.h"
#include "tests/support/fake_services.h"

namespace gctest {
namespace {

using host::GCloudVoiceWrapper;

// Runs the voice wrapper against a voice_server.py process started for the test. SetUp turns
// development mode on and points the activity's JSON at the server's port; Voice() then
// initialises the singleton on first use and routes its upload, playback-end and result callbacks
// into the vectors uploads, ends and results. Uploads and downloads finish some frames after they
// are asked for, so tests step the player through FramesUntil and look at how the vectors grew.
// Warnings are checked by counting texts in the host log.
class VoiceTest : public PlatformFixture {
 protected:
  void SetUp() override {
    PlatformFixture::SetUp();
    host::GCTime::Instance().Start();
    rules = &OfferFake<FakeDeveloperRules>();
    rules->develop = true;
    server = std::make_unique<ServerProcess>("voice_server.py");
    // Comes after the server is made, since the settings text takes in its host_port().
    Settings("");
  }
  void TearDown() override {
    server.reset();
    PlatformFixture::TearDown();
  }
  // The voice settings of the activity, with extra entries.
  void Settings(const std::string& extra) {
    // The extra text goes in straight after the closing quote of the address, so it is either
    // empty or starts with a comma, as the length entry in Upload does.
    Activity(R"({"voice_server": "http://)" + server->host_port() + "\"" + extra + "}");
  }
  GCloudVoiceWrapper& Voice() {
    GCloudVoiceWrapper& v = GCloudVoiceWrapper::Instance();
    // Paths and handlers are set only while the wrapper is uninitialised, so a test can change
    // one, such as an emptied record_file_path, and later calls to Voice() leave it alone.
    if (!v.is_init) {
      v.Init("app", "key", "player");
      v.record_file_path = data.File("record.wav");
      // A file name prefix rather than a folder: the file id is appended to it, so id v1 is looked
      // for as voice_v1.
      v.download_folder_path = data.File("voice_");
      v.upload_record_file_handler = Collect(uploads);
      v.play_end_handler = Collect(ends);
      v.result_handler = host::IntParamDelegate::Of(&results, &results,
                                                    [this](int32_t r) { results.push_back(r); });
    }
    return v;
  }
  // The delegate keeps a reference to the vector, which therefore has to outlive it; the callers
  // pass fixture members.
  static host::StringParamDelegate Collect(std::vector<std::string>& into) {
    return host::StringParamDelegate::Of(&into, &into,
                                         [&into](const std::string& s) { into.push_back(s); });
  }
  void Frame() {
    player->Step();
    host::GCTime::Instance().Update();
    // Gives the server process real time to answer between frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  template <class Done>
  bool FramesUntil(Done done) {
    // With at least 1 ms per frame, a wait that fails lasts 5 s or more. The condition is
    // evaluated once more for the result, so it must have no side effects.
    for (int i = 0; i < 5000 && !done(); ++i) Frame();
    return done();
  }
  // Records and uploads one message of the given length; its handler text.
  std::string Upload(const char* seconds) {
    Settings(std::string(R"(, "voice_record_seconds": ")") + seconds + "\"");
    // Taken before the upload so that a new entry can be told from older ones; after a timeout the
    // method returns an empty text instead of an earlier message's.
    const size_t before = uploads.size();
    Voice().StartRecording();
    Voice().StopRecording();
    Voice().UploadRecordedFile();
    EXPECT_TRUE(FramesUntil([&] { return uploads.size() > before; }));
    return uploads.size() > before ? uploads.back() : "";
  }
  int Count(const std::string& needle) const {
    std::string log = Log();
    int n = 0;
    for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
    return n;
  }

  FakeDeveloperRules* rules = nullptr;
  std::unique_ptr<ServerProcess> server;
  std::vector<std::string> uploads, ends;
  std::vector<int32_t> results;
};

TEST_F(VoiceTest, CallsBeforeInitWarnAndASecondInitChangesNothing) {
  // Uses Instance() directly, because Voice() would initialise the wrapper.
  GCloudVoiceWrapper& v = GCloudVoiceWrapper::Instance();
  v.StartRecording();
  v.SetMode(1);
  v.Pause();
  // The set mode warning is not counted here: its extra words stand between the bracket and
  // "engine null", so this text does not occur in it.
  EXPECT_EQ(Count("GE_EXC [GCloudVoice] engine null"), 1);
  EXPECT_EQ(Count("GE_EXC [GCloudVoice] set mode engine null"), 1);
  Activity(R"({"voice_engine": "none"})");
  v.Init("app", "key", "player");
  EXPECT_FALSE(v.is_init);
  EXPECT_EQ(Count("GE_EXC [GCloudVoiceWrapper] voice engine init error"), 1);
  // A failed Init leaves is_init false, so the same instance can be initialised once the settings
  // name a working engine.
  Settings("");
  v.Init("app", "key", "player");
  ASSERT_TRUE(v.is_init);
  engine::VoiceEngine* first = v.VoiceEngine();
  v.Init("other", "keys", "someone");
  EXPECT_EQ(Count("GE_EXC [GCloudVoiceWrapper] already init"), 1);
  EXPECT_EQ(v.VoiceEngine(), first);
  // The clock's focus callback pauses and resumes the SDK.
  host::GCTime::Instance().OnApplicationFocus(false);
  EXPECT_TRUE(first->paused());
  host::GCTime::Instance().OnApplicationFocus(true);
  EXPECT_FALSE(first->paused());
}

TEST_F(VoiceTest, UploadsReportTheFileIdAndTheTruncatedLengthPlusOne) {
  struct Case {
    const char* seconds;
    std::string expected_length;
  } cases[] = {{"3.6", "4"}, {"4.0", "5"}, {"0.2", "1"}};
  // The length is cut to whole seconds and one is added: 3.6 gives 3 + 1 = 4, and an exact 4.0
  // still gives 5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    std::string text = Upload(c.seconds);
    ASSERT_NE(text.find('|'), std::string::npos) << text;
    EXPECT_EQ(text.substr(0, 1), "v");
    EXPECT_EQ(text.substr(text.find('|') + 1), c.expected_length);
  }
  // A failed upload keeps the length but no id; a refused one reports "|0" at once.
  EXPECT_EQ(server->Ask(R"({"cmd": "fail_uploads", "n": 1})"), "ok");
  EXPECT_EQ(Upload("2.5"), "|3");
  EXPECT_EQ(Count("GE_EXC [GCloudVoice] upload record complete server error"), 1);
  std::filesystem::remove(data.File("record.wav"));
  // No frames are stepped here: with the recording gone, the handler runs inside the call itself.
  Voice().UploadRecordedFile();
  EXPECT_EQ(uploads.back(), "|0");
}

TEST_F(VoiceTest, PlaybackOfCachedAndDownloadedMessagesEndsWithItsCode) {
  const std::string a = Upload("1.0"), b = Upload("2.0");
  const std::string id_a = a.substr(0, a.find('|')), id_b = b.substr(0, b.find('|'));
  // b is cached; a is not: its download is under way when b is asked for, so a never plays.
  std::filesystem::copy_file(data.File("record.wav"), data.File("voice_" + id_b));
  Voice().PlayRecordFile(id_a);
  EXPECT_EQ(Voice().cur_play_file_id, id_a);
  Voice().PlayRecordFile(id_b);
  EXPECT_EQ(Voice().VoiceEngine()->playing(), data.File("voice_" + id_b));
  ASSERT_TRUE(FramesUntil([&] { return !ends.empty(); }));
  // Comparing the whole vector also shows that the superseded request for a reported no end of its
  // own.
  EXPECT_EQ(ends, std::vector<std::string>{"21|" + data.File("voice_" + id_b)});
  EXPECT_TRUE(Voice().cur_play_file_id.empty());
  // Now a is asked for alone: downloaded, then played to its end.
  std::filesystem::remove(data.File("voice_" + id_a));
  // Removing a file that does not exist is no error, so the step above works whether or not the
  // earlier download of a had been written.
  Voice().PlayRecordFile(id_a);
  ASSERT_TRUE(FramesUntil([&] { return ends.size() == 2; }));
  EXPECT_EQ(ends[1], "21|" + data.File("voice_" + id_a));
  // A message the server lacks: its end comes with the download's failure code.
  Voice().PlayRecordFile("v999");
  ASSERT_TRUE(FramesUntil([&] { return ends.size() == 3; }));
  EXPECT_EQ(ends[2], std::to_string(engine::VoiceEngine::kDownloadRecordError) + "|" +
                         data.File("voice_v999"));
}

TEST_F(VoiceTest, ResultsReachScriptsOnlyInDevelopmentBuilds) {
  Voice().record_file_path = "";
  Voice().StartRecording();
  // Read without stepping a frame, so the result handler has to run during StartRecording.
  EXPECT_EQ(results.back(), engine::VoiceEngine::kParamInvalid);
  EXPECT_EQ(Count("GE_EXC [GCloudVoiceWrapper] error StartRecording " +
                  std::to_string(engine::VoiceEngine::kParamInvalid)),
            1);
  rules->develop = false;
  // Both counts are taken after the switch and compared after two more calls; the first of them
  // still has the empty path that was reported before.
  const size_t seen = results.size();
  const int warned = Count("GE_EXC");
  Voice().StartRecording();
  Voice().SetMode(1);
  EXPECT_EQ(results.size(), seen);
  EXPECT_EQ(Count("GE_EXC"), warned);
}

}  // namespace
}  // namespace gctest
