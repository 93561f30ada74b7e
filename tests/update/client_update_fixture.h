// A player on a manual clock (100 ms frames) with the log open, the update server of tools/
// on loopback serving a generated update tree, and GCUpdate's script calls recorded.
#pragma once

#include <openssl/evp.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/application.h"
#include "host/frame/gc_io.h"
#include "host/frame/gc_time.h"
#include "host/script/gc_python.h"
#include "host/script/gc_tab_table.h"
#include "host/update/gc_hidden_rule.h"
#include "host/update/gc_update.h"
#include "tests/net/http_fixture.h"
#include "tests/net/server_process.h"
#include "tests/support/player_fixture.h"

namespace gctest {

// An Ed25519 key pair made with OpenSSL, to sign tables the way tools/ does.
class SigningKey {
 public:
  // The deleter is a function pointer, so it has to be given here even though there is no key yet.
  SigningKey() : key_(nullptr, &EVP_PKEY_free) {
    EVP_PKEY* k = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    // With k null, OpenSSL allocates the key; key_ takes ownership below, and the context is no
    // longer needed.
    EVP_PKEY_keygen(ctx, &k);
    EVP_PKEY_CTX_free(ctx);
    key_.reset(k);
  }
  std::string PublicHex() const {
    // An Ed25519 public key is 32 raw bytes, so the result is 64 lower-case digits.
    uint8_t raw[32];
    size_t n = sizeof raw;
    EVP_PKEY_get_raw_public_key(key_.get(), raw, &n);
    static const char* kHex = "0123456789abcdef";
    std::string hex;
    // High half first: the byte 0x3c becomes "3c".
    for (uint8_t b : raw) hex += {kHex[b >> 4], kHex[b & 15]};
    return hex;
  }
  std::vector<uint8_t> Sign(const std::vector<uint8_t>& data) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // The digest stays null because Ed25519 does its own hashing. For the same reason the data is
    // signed in one call and not in pieces.
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_.get());
    // An Ed25519 signature is 64 bytes long.
    std::vector<uint8_t> sig(64);
    size_t n = sig.size();
    EVP_DigestSign(ctx, sig.data(), &n, data.data(), data.size());
    EVP_MD_CTX_free(ctx);
    return sig;
  }

 private:
  // Sole owner of the key, so a SigningKey can be moved but not copied.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

// The operator in this table differs from the "op1" that Defines writes by default, so a test can
// tell which of the two is in force. The script bytes travel in the tail.
inline std::vector<uint8_t> UpdateTable(const std::string& build_id, const std::string& pyc) {
  return host::TabTableWriter()
      .AddHeadRow({"build_id", build_id})
      .AddHeadRow({"game_operator", "op_from_table"})
      .AddHeadRow({"scripts_key", "v"})
      .AddBodyRow({"1", "res/a.txt"})
      .SetTail(Bytes(pyc))
      .Build();
}

// A typical test calls Defines and Publish to set up the server, gets the updater from Update,
// runs frames until a condition holds, and then checks the recorded script calls, the log and the
// requests.
class ClientUpdateFixture : public PlayerFixture {
 protected:
  static constexpr int32_t kCode = 2020062309;
  // Written both to the defines and to the examine table, so that the row there is the one for
  // this player.
  static constexpr const char* kPackage = "com.sample.game";

  ClientUpdateFixture() : PlayerFixture(100) {}
  void SetUp() override {
    PlayerFixture::SetUp();
    host::GCIO::Instance().StartFileLog();
    host::GCTime::Instance().Start();
    host::GCPython::Instance().python_code_path =
        host::GCIO::Instance().GetPresistenceFolderPath("pycode");
    // The server runs before the tree is filled; tests go on adding files under the same root.
    server = std::make_unique<ServerProcess>(
        "http_server.py",
        std::vector<std::string>{"--root", www.path(), "--log", logs.File("requests.log")});
    www.Write("Develop/Client/Build/ping.txt", "ok");
    // The answer for the join_step_uri that Defines sets.
    www.Write("join", "ok");
  }
  void TearDown() override {
    // The server stops first, while the folders it serves from and logs to still exist.
    server.reset();
    host::GCIO::Instance().Stop();
    PlayerFixture::TearDown();
  }

  // The built-in defines pointing at the loopback server; extra lines are appended.
  void Defines(const std::string& extra = "", const std::string& op = "op1") {
    // The address is known only from the running server, so this cannot be called before SetUp.
    // The first four lines go by position, the later ones by name; each extra line must bring its
    // own line break.
    std::string hp = server->host_port();
    app.Write("resources/client_update_info", std::string(kPackage) + "\n" + op + "\nlogic1\n" +
                                                  hp + "\ninterface_host_port " + hp +
                                                  "\njoin_step_uri /join\n" + extra);
  }
  std::string Folder(int32_t release) const {
    // For release 7 this is "Develop/Client/Build/logic1/7/". The logic1 part must stay equal to
    // the third line of the defines.
    return "Develop/Client/Build/logic1/" + std::to_string(release) + "/";
  }
  // One release on the server: the head, the table and, when a key is given, its signature.
  void Publish(int32_t release, const std::string& build_id, const std::string& pyc,
               const SigningKey* key = nullptr) {
    // The signature covers the table before compression, while the served file is gzipped. Without
    // a key no signature is written, but one from an earlier Publish of the same release stays in
    // place.
    std::vector<uint8_t> table = UpdateTable(build_id, pyc);
    // The head carries the same build id as the table and nothing else.
    std::vector<uint8_t> head = host::TabTableWriter().AddHeadRow({"build_id", build_id}).Build();
    www.Write(Folder(release) + "client_update_info_head.bin", Text(GzipBytes(head)));
    www.Write(Folder(release) + "client_update_info_table.bin", Text(GzipBytes(table)));
    if (key)
      www.Write(Folder(release) + "client_update_info_table.bin.sig", Text(key->Sign(table)));
  }
  void Default(const std::string& text) {
    www.Write("Develop/Client/Build/logic1/default_release_number.bin", text);
  }
  // One row of package, release and world, served uncompressed, unlike the head and the table.
  void Examine(const std::string& release, const std::string& world) {
    www.Write("Develop/Client/Build/examine.bin",
              Text(host::TabTableWriter().AddBodyRow({kPackage, release, world}).Build()));
  }
  host::GCUpdate& Update() {
    // Both call hooks add to one list as "module.function", so the order between the rule's calls
    // and the updater's is kept. They capture this fixture, so each test has to install its own by
    // calling Update.
    host::GCHiddenRule::Instance().call_script =
        [this](const std::string& m, const std::string& f) { script_calls.push_back(m + "." + f); };
    host::GCUpdate& u = host::GCUpdate::Instance();
    u.scripts.call = [this](const std::string& m, const std::string& f) {
      script_calls.push_back(m + "." + f);
    };
    // Every held function gets the handle 7, so held_calls shows that a held call was made but not
    // which function it was for.
    u.scripts.hold = [](const std::string&, const std::string&) { return 7; };
    u.scripts.call_held = [this](int32_t i) { held_calls.push_back(i); };
    return u;
  }
  void Frame() {
    player->Step();
    host::GCTime::Instance().Update();
    // The manual clock does not wait for anyone; this real pause gives the server process time to
    // answer between frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Tests before each frame, so a condition that already holds costs none, and once more after the
  // last. The default limit is 3000 frames: 300 seconds on the manual clock, but at least 3 real
  // ones.
  template <class Done>
  bool FramesUntil(Done done, int max_frames = 3000) {
    for (int i = 0; i < max_frames; ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  // Runs the chain until the downloader was called, or until the server is quiet.
  bool RunUntilDownloader() {
    // Returns false when the frame limit passes without that call.
    return FramesUntil([&] { return Called("Download.download_call_by_c"); });
  }
  // Runs a fixed number of frames with no condition, for checking that something does not happen;
  // 30 frames are 3 seconds on the manual clock.
  void Settle(int frames = 30) {
    for (int i = 0; i < frames; ++i) Frame();
  }
  bool Called(const std::string& call) const {
    return std::find(script_calls.begin(), script_calls.end(), call) != script_calls.end();
  }
  std::string Log() const { return data.Read("gc_output.txt"); }
  bool Logged(const std::string& s) const { return Log().find(s) != std::string::npos; }
  // The GET lines the server saw.
  std::string Requests() const {
    // The file may not exist before the first request is logged, which counts as no requests.
    return logs.Exists("requests.log") ? logs.Read("requests.log") : std::string();
  }
  int Count(const std::string& needle) const {
    std::string r = Requests();
    int n = 0;
    // Moves on by one character, so overlapping matches count too: "aa" occurs twice in "aaa".
    for (size_t at = r.find(needle); at != std::string::npos; at = r.find(needle, at + 1)) ++n;
    return n;
  }

  // Declared before the server, so that even without TearDown the server is destroyed before its
  // folders.
  TempDir www, logs;
  std::unique_ptr<ServerProcess> server;
  std::vector<std::string> script_calls;
  std::vector<int32_t> held_calls;
};

}  // namespace gctest
