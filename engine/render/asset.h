// Base of everything the engine loads as an asset (templates, textures, materials, texts,
// data, clips): a named object, owned by the engine, that host code reaches by WeakRef.
#pragma once

#include <string>

#include "engine/core/object.h"

namespace engine {

class Asset : public Object {
 public:
  explicit Asset(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }
  // Marks the asset gone for WeakRef::GetLive before its owner deletes it.
  void MarkDestroyed() { destroyed_ = true; }

 private:
  std::string name_;
};

}  // namespace engine
