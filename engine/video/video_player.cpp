/*
 * Decodes a video against a millisecond clock without showing it. Load only notes the path; the
 * next OnUpdate opens the file, and later updates advance the clock and take the frames that are
 * due. The decoder holds one frame ahead, so its time can be compared with the clock before it
 * counts as played. Event handlers run in the middle of these steps and may unload the player, so
 * state and decoder are tested again after events.
 */
#include "engine/video/video_player.h"

#include <filesystem>

#include "engine/core/application.h"
#include "engine/core/time.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace engine {

namespace {
std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}
}  // namespace

// The open file and its decoder, with one frame decoded ahead of the clock.
struct VideoPlayer::Decoder {
  AVFormatContext* fmt = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  double ms_per_tick = 0;
  bool flushed = false;  // the end of the file went to the decoder
  bool drained = false;  // and every frame came out
  bool ahead = false;    // `frame` holds the next frame
  int64_t ahead_ms = 0;

  // These FFmpeg calls accept null pointers, so a Decoder whose Open stopped halfway can simply be
  // dropped.
  ~Decoder() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&fmt);
  }

  // Opens the file; the reason on failure.
  std::string Open(const std::string& path) {
    av_log_set_level(AV_LOG_QUIET);
    int rc = avformat_open_input(&fmt, path.c_str(), nullptr, nullptr);
    if (rc < 0) return "cannot open '" + path + "': " + AvError(rc);
    if ((rc = avformat_find_stream_info(fmt, nullptr)) < 0)
      return "no stream information: " + AvError(rc);
    const AVCodec* dec = nullptr;
    stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &dec, 0);
    if (stream < 0 || !dec) return "'" + path + "' has no video stream it can decode";
    codec = avcodec_alloc_context3(dec);
    if (!codec) return "out of memory";
    AVStream* st = fmt->streams[stream];
    if ((rc = avcodec_parameters_to_context(codec, st->codecpar)) < 0 ||
        (rc = avcodec_open2(codec, dec, nullptr)) < 0)
      return "cannot open the decoder: " + AvError(rc);
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!packet || !frame) return "out of memory";
    // With a time base of 1/250 a tick is 4 ms, so timestamp 25 lies at 100 ms.
    ms_per_tick = av_q2d(st->time_base) * 1000.0;
    return {};
  }

  int64_t DurationMs() const {
    // The container counts in microseconds: 12500000 gives 12500 ms. The stream's own duration, in
    // ticks, is the fallback, and 0 means unknown.
    if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0) return fmt->duration / 1000;
    AVStream* st = fmt->streams[stream];
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
      return static_cast<int64_t>(st->duration * ms_per_tick);
    return 0;
  }
  double FrameRate() const {
    AVStream* st = fmt->streams[stream];
    AVRational r = st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate;
    return r.den ? av_q2d(r) : 0;
  }

  // Decodes the next frame into `frame`; false at the end or on a decoding error.
  bool Next() {
    if (drained) return false;
    for (;;) {
      // Output is asked for first and a packet fed only on EAGAIN, since a packet may yield no
      // frame or several. Any other code ends decoding until a seek.
      int rc = avcodec_receive_frame(codec, frame);
      if (rc == 0) {
        int64_t ts = frame->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) ts = frame->pts;
        ahead_ms = ts == AV_NOPTS_VALUE ? 0 : static_cast<int64_t>(ts * ms_per_tick);
        return true;
      }
      if (rc != AVERROR(EAGAIN)) {
        drained = true;
        return false;
      }
      if (flushed) {
        drained = true;
        return false;
      }
      rc = av_read_frame(fmt, packet);
      if (rc < 0) {
        // A null packet starts draining, which brings out the frames the decoder still holds; a
        // failed read counts as the end.
        avcodec_send_packet(codec, nullptr);
        flushed = true;
        continue;
      }
      if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
      av_packet_unref(packet);
    }
  }

  void SeekTo(int64_t ms) {
    AVStream* st = fmt->streams[stream];
    int64_t ts = ms_per_tick > 0 ? static_cast<int64_t>(ms / ms_per_tick) : 0;
    if (st->start_time != AV_NOPTS_VALUE) ts += st->start_time;
    av_seek_frame(fmt, stream, ts, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(codec);
    // Must come before Next, which returns false at once while drained is set. With a keyframe at
    // 0, frames every 40 ms and a target of 100, the loop passes 0, 40 and 80 and leaves 120
    // ahead.
    flushed = drained = ahead = false;
    // Frames before the target are decoded but not shown.
    while ((ahead = Next()) && ahead_ms < ms) {
    }
  }
};

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

int VideoPlayer::width() const {
  return dec_ && dec_->codec ? dec_->codec->width : 0;
}
int VideoPlayer::height() const {
  return dec_ && dec_->codec ? dec_->codec->height : 0;
}

void VideoPlayer::Load(const std::string& path) {
  Unload();
  path_ = path;
  std::error_code ec;
  if (std::filesystem::path(path).is_relative() && !std::filesystem::exists(path, ec))
    path_ = Application::Instance().streamingAssetsPath() + "/" + path;
  // Opening waits for OnUpdate, so handlers added after Load still get its events.
  state_ = State::kPreparing;
}

void VideoPlayer::Play() {
  if (state_ == State::kPreparing) {
    play_when_ready_ = true;
    return;
  }
  if (state_ != State::kPrepared) return;
  if (!playing_ && dec_->drained && !dec_->ahead) Seek(0);  // replay after the end
  playing_ = true;
  paused_ = false;
}

// Without effect before the file is ready: a Play noted in play_when_ready_ stays noted until Stop
// or Unload withdraws it.
void VideoPlayer::Pause() {
  if (!playing_) return;
  playing_ = false;
  paused_ = true;
}

void VideoPlayer::Stop() {
  playing_ = paused_ = play_when_ready_ = false;
  if (state_ == State::kPrepared) Seek(0);
}

void VideoPlayer::Unload() {
  dec_.reset();
  state_ = State::kIdle;
  path_.clear();
  playing_ = paused_ = play_when_ready_ = first_frame_sent_ = false;
  duration_ms_ = 0;
  frame_rate_ = 0;
  clock_ms_ = 0;
  frames_decoded_ = 0;
  last_frame_ms_ = -1;
}

void VideoPlayer::Seek(int64_t ms) {
  if (state_ != State::kPrepared) return;
  if (ms < 0) ms = 0;
  // An unknown duration is 0, so every seek then goes to the start.
  if (ms > duration_ms_) ms = duration_ms_;
  dec_->SeekTo(ms);
  clock_ms_ = static_cast<double>(ms);
}

void VideoPlayer::Fail(const std::string& why) {
  dec_.reset();
  state_ = State::kError;
  playing_ = play_when_ready_ = false;
  error.Invoke(why);
}

void VideoPlayer::Prepare() {
  auto dec = std::make_unique<Decoder>();
  std::string why = dec->Open(path_);
  if (!why.empty()) return Fail(why);
  dec->ahead = dec->Next();
  if (!dec->ahead) return Fail("'" + path_ + "' holds no decodable frame");
  dec_ = std::move(dec);
  duration_ms_ = dec_->DurationMs();
  frame_rate_ = dec_->FrameRate();
  state_ = State::kPrepared;
  bool play = autoPlay || play_when_ready_;
  // Cleared before the event, so that a handler which loads another file and calls Play keeps its
  // own request.
  play_when_ready_ = false;
  ready.Invoke();
  if (play && state_ == State::kPrepared) Play();
}

void VideoPlayer::Decode() {
  // Catches up after a slow update: at clock 100 with frames at 40, 80 and 120, it takes two and
  // leaves 120 ahead.
  while (dec_ && dec_->ahead && dec_->ahead_ms <= clock_ms_) {
    ++frames_decoded_;
    last_frame_ms_ = dec_->ahead_ms;
    dec_->ahead = dec_->Next();
    if (!first_frame_sent_) {
      first_frame_sent_ = true;
      firstFrameReady.Invoke();
    }
  }
}

void VideoPlayer::OnUpdate() {
  if (state_ == State::kPreparing) {
    Prepare();
    if (!playing_) return;
  } else if (playing_) {
    clock_ms_ += Time::UnscaledDeltaTime() * 1000.0;
  }
  if (!playing_ || state_ != State::kPrepared) return;
  Decode();
  // With a duration of 2000 and the last frame at 1960, the end waits another 40 ms after that
  // frame.
  if (!dec_ || dec_->ahead || clock_ms_ < static_cast<double>(duration_ms_)) return;
  // The last frame has been shown for its time.
  if (loop) {
    end.Invoke();
    // The handler may have stopped or unloaded the player. The rewind drops any overshoot: a clock
    // of 2016 restarts at 0.
    if (state_ == State::kPrepared && playing_) Seek(0), Decode();
  } else {
    // Cleared first, because Play rewinds a finished video only when it is not playing.
    playing_ = false;
    end.Invoke();
  }
}

}  // namespace engine
