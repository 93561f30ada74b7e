// What the HTTP layer needs from higher host layers (the developer rules and the host
// helpers), installed by them at start-up; unset links mean "no such resource", no panel.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace host {

struct NetLinks {
  static NetLinks& Instance() {
    static NetLinks* p = new NetLinks;
    return *p;
  }
  // GCHiddenRule.HasResource: the application package ships this resource file.
  std::function<bool(const std::string& resource_name)> has_resource;
  // GCHelp.AddSoftDownload(file_path, resource_name).
  std::function<bool(const std::string& file_path, const std::string& resource_name)>
      add_soft_download;
  // GCHiddenRule.SetNetText; nullopt clears the text.
  std::function<void(const std::optional<std::string>& text)> set_net_text;
};

}  // namespace host
