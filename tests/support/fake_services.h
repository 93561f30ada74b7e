// Stand-ins for the services that folders above a test's own offer to lower layers: each
// answers through fields that a test sets, and OfferFake puts one in place of the real one.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/frame/host_modules.h"
#include "host/frame/host_services.h"

namespace gctest {

// Offers a new S in the registry (replacing any earlier one) and returns it for setting up.
template <class S>
S& OfferFake() {
  // The registry takes ownership, so the reference is taken before the move empties the pointer,
  // and it holds good only while the registry keeps the object. Registering under S::Service, the
  // interface, lets code that asks for the interface reach the fake.
  auto fake = std::make_unique<S>();
  S& ref = *fake;
  host::HostModules::Instance().Offer<typename S::Service>(std::move(fake));
  return ref;
}

// Overrides forward to the function fields, so a test replaces just the behaviour it cares about,
// even after the fake has been offered. The default release disposes of the handle; a replacement
// takes over that duty. The default call does nothing.
struct FakeScriptRuntime final : host::ScriptRuntime {
  using Service = host::ScriptRuntime;
  std::function<void(host::ScriptHandle&)> release = [](host::ScriptHandle& h) { h.Dispose(); };
  std::function<void(const std::string&, const std::string&, const std::string&)> call =
      [](const std::string&, const std::string&, const std::string&) {};
  void ReleaseHandle(host::ScriptHandle& h) override { release(h); }
  void CallModuleFunction(const std::string& m, const std::string& f,
                          const std::string& s) override {
    call(m, f, s);
  }
};

struct FakeNetServices final : host::NetServices {
  using Service = host::NetServices;
  // Null by default, meaning no request object. A replacement's pointer is passed on as it is, and
  // the fake neither stores nor frees it.
  std::function<host::WarnReportRequest*(const std::string&, const std::string&,
                                         const std::string&)>
      http_access =
          [](const std::string&, const std::string&, const std::string&) { return nullptr; };
  // The default builds an offline link and ignores the second argument, head_size. A replacement
  // receives all three sizes in the order of MakeIOToolLink.
  std::function<std::unique_ptr<host::IOToolLink>(int32_t, int32_t, int32_t)> make_link =
      [](int32_t buff_size, int32_t, int32_t max_send_chunk_count) {
        return std::make_unique<host::OfflineIOToolLink>(buff_size, max_send_chunk_count);
      };
  std::unique_ptr<host::IOToolLink> MakeIOToolLink(int32_t buff_size, int32_t head_size,
                                                   int32_t max_send_chunk_count) override {
    return make_link(buff_size, head_size, max_send_chunk_count);
  }
  host::WarnReportRequest* HttpAccess(const std::string& h, const std::string& u,
                                      const std::string& g) override {
    return http_access(h, u, g);
  }
};

// The plain fields are read at each call, so changing game_id or develop in mid-test takes effect
// at once. By default no resource exists and net text is dropped.
struct FakeDeveloperRules final : host::DeveloperRules {
  using Service = host::DeveloperRules;
  std::function<bool(const std::string&)> has_resource = [](const std::string&) { return false; };
  int32_t game_id = 11;
  bool develop = false;
  // Receives the optional untouched, so a replacement can tell nullopt from an empty text.
  std::function<void(const std::optional<std::string>&)> set_net_text =
      [](const std::optional<std::string>&) {};
  bool HasResource(const std::string& name) override { return has_resource(name); }
  int32_t GameId() override { return game_id; }
  bool IsDevelop() override { return develop; }
  void SetNetText(const std::optional<std::string>& text) override { set_net_text(text); }
};

// The strings are returned by value, so a later change to a field shows only in later calls.
struct FakeClientRelease final : host::ClientRelease {
  using Service = host::ClientRelease;
  int32_t release_number = 0;
  std::string io_tool_name;
  std::string game_logic;
  int32_t ReleaseNumber() override { return release_number; }
  std::string IOToolName() override { return io_tool_name; }
  std::string GameLogic() override { return game_logic; }
};

}  // namespace gctest
