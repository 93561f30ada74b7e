// An animator's parameters: named int, float and bool values that animation graphs read;
// the stand-in keeps the values so that what was set can be read back.
#pragma once

#include <map>
#include <string>

#include "engine/core/component.h"

namespace engine {

class Animator : public Component {
 public:
  void SetInteger(const std::string& name, int value) { ints_[name] = value; }
  void SetFloat(const std::string& name, float value) { floats_[name] = value; }
  void SetBool(const std::string& name, bool value) { bools_[name] = value; }
  // 0 / false for a parameter never set.
  int GetInteger(const std::string& name) const;
  float GetFloat(const std::string& name) const;
  bool GetBool(const std::string& name) const;
  // Whether a parameter of that name was set, of any type.
  bool HasParameter(const std::string& name) const {
    return ints_.count(name) || floats_.count(name) || bools_.count(name);
  }

 private:
  std::map<std::string, int> ints_;
  std::map<std::string, float> floats_;
  std::map<std::string, bool> bools_;
};

}  // namespace engine
