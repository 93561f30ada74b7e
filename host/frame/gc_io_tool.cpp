// The IO tool link of the log: the developer's tool receives the log stream and sends GM
// command lines back.
#include <cstring>
#include <optional>

#include "host/frame/gc_io.h"
#include "host/frame/gc_time.h"
#include "host/frame/host_modules.h"
#include "host/frame/host_services.h"
#include "host/frame/utf16.h"

namespace host {

namespace {

constexpr int32_t kHeadSize = kIOToolHeadSize;
// Longer texts leave as several frames, so that one frame always fits a send chunk.
constexpr size_t kMaxFrameUnits = 10000;
constexpr int32_t kPingTimeoutMs = 3000;
constexpr int32_t kReconnectMs = 1000;

// int32 little-endian total length (text bytes + head), then the UTF-8 text. Bytes 2-3 of
// the head are the receiver's message type and come out as 0.
std::vector<uint8_t> MakeFrame(std::string_view text) {
  std::vector<uint8_t> frame(text.size() + kHeadSize);
  const auto len = static_cast<uint32_t>(frame.size());
  for (int k = 0; k < 4; ++k) frame[k] = static_cast<uint8_t>(len >> (8 * k));
  if (!text.empty()) std::memcpy(frame.data() + kHeadSize, text.data(), text.size());
  return frame;
}

}  // namespace

std::optional<std::string> IOToolCommandOf(const uint8_t* frame, int32_t size) {
  if (size < 2) return std::nullopt;
  const int32_t len = frame[0] | (frame[1] << 8);
  if (len < 5 || len > size) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(frame) + kHeadSize, len - kHeadSize);
}

void GCIO::WriteNetLocked(std::string_view s) {
  if (!socket) return;
  try {
    // A UTF-8 text never has more UTF-16 units than bytes.
    if (s.size() <= kMaxFrameUnits) {
      std::vector<uint8_t> frame = MakeFrame(s);
      socket->AsyncWrite(frame.data(), static_cast<int32_t>(frame.size()));
      return;
    }
    for (std::string_view piece : SplitByUtf16Units(s, kMaxFrameUnits)) {
      std::vector<uint8_t> frame = MakeFrame(piece);
      socket->AsyncWrite(frame.data(), static_cast<int32_t>(frame.size()));
    }
  } catch (const std::exception&) {
    // The IO tool is a developer aid; losing text to it must not fail the log call.
  }
}

void GCIO::SetHost(std::optional<std::string> new_host) {
  std::lock_guard lk(mu_);
  if (new_host) host = std::move(new_host);
  ++sethost_version;
  WriteFileLineLocked("io tool host: " + host.value_or("") + " " + std::to_string(sethost_version));
  StartNetLog();
}

void GCIO::StartNetLog() {
  std::lock_guard lk(mu_);
  if (socket) return;
  if (NetServices* net = HostModules::Instance().Find<NetServices>())
    socket = net->MakeIOToolLink(kIOToolBuffSize, kIOToolHeadSize, kIOToolMaxSendChunkCount);
  if (!socket)
    socket = std::make_unique<OfflineIOToolLink>(kIOToolBuffSize, kIOToolMaxSendChunkCount);
  GCTime& time = GCTime::Instance();
  time.SetUpdateCallback(time.UpdateCallback() +
                         EmptyDelegate::Member<&GCIO::UpdateIOCommand>(this));
  time.SetApplicationFocusCallback(time.ApplicationFocusCallback() +
                                   IntParamDelegate::Member<&GCIO::ApplicationFocus>(this));
}

void GCIO::UpdateIOCommand() {
  FlushWarnReports();
  const HostModules& modules = HostModules::Instance();
  {
    std::lock_guard lk(mu_);
    if (!socket) return;
    const int64_t now = GCTime::Instance().ClientUpMillisecond();
    if (connect_version != 0 && connect_version != sethost_version) socket->Disconnect();
    if (ping_time >= 1 && now - ping_time > kPingTimeoutMs) socket->Disconnect();
    if (!socket->IsConnect()) {
      if (now - connect_time <= kReconnectMs) return;
      ping_time = 0;
      connect_time = static_cast<int32_t>(now);
      connect_version = sethost_version;
      if (!host || host->empty()) return;
      DeveloperRules* rules = modules.Find<DeveloperRules>();
      const int32_t game_id = rules ? rules->GameId() : 11;
      const auto port = static_cast<int32_t>(static_cast<uint32_t>(game_id) * 1000u + 1u);
      socket->Connect(*host, port, EmptyDelegate::Member<&GCIO::AfterConnectIOTool>(this),
                      EmptyDelegate());
      return;
    }
  }
  // Bounded like the game-server link, so that a tool flooding the link cannot hold the
  // frame: at most kMaxMsgPerUpdate frames, and none after the frame's time is used.
  const GCTime& time = GCTime::Instance();
  for (int i = 0; i < kMaxMsgPerUpdate; ++i) {
    std::optional<std::string> command;
    {
      std::lock_guard lk(mu_);
      const uint8_t* msg = nullptr;
      int32_t size = 0;
      if (!socket || !socket->RecvNextMsg(msg, size)) return;
      ping_time = 0;  // any frame answers a ping
      command = IOToolCommandOf(msg, size);
    }
    // Outside the lock: the script may log, or even change the IO tool host.
    if (command)
      if (ScriptRuntime* scripts = modules.Find<ScriptRuntime>())
        scripts->CallModuleFunction("Client.GCGM", "gm_command_call_by_c", *command);
    if (time.IsRunFrameTime()) return;
  }
}

void GCIO::AfterConnectIOTool() {
  std::lock_guard lk(mu_);
  if (!socket) return;
  ClientRelease* release = HostModules::Instance().Find<ClientRelease>();
  std::vector<uint8_t> frame = MakeFrame(release ? release->IOToolName() : "");
  socket->SyncSend(frame.data(), static_cast<int32_t>(frame.size()));
}

void GCIO::ApplicationFocus(int32_t i) {
  WriteFileLine("Application Focus: " + std::to_string(i) + "  " +
                std::to_string(GCTime::Instance().UpdateJap()));
  if (i != 0) Ping();
}

void GCIO::Ping() {
  const int32_t now = GCTime::Instance().ClientUpMillisecond();
  std::lock_guard lk(mu_);
  if (ping_time >= 1) return;
  ping_time = now;
  WriteNetLocked("ping\n");
}

}  // namespace host
