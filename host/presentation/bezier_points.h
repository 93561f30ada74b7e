// Value-list conversions for scripts' curve data: values' texts to floats and strings and
// back, each kept in the list it fills.
#pragma once

#include <string>
#include <vector>

namespace host {

class BezierPoints {
 public:
  std::vector<float> f_list;
  std::vector<std::string> s_list;

  // Each text parsed as a decimal float; raises std::invalid_argument for one that is not.
  const std::vector<float>& obj_turn_fl(const std::vector<std::string>& texts);
  const std::vector<std::string>& obj_turn_ease(const std::vector<std::string>& texts);
  std::string save_name;
  std::string tween_object_name;
};

// A decimal float with optional sign, fraction and exponent, the whole text (spaces around
// allowed); raises std::invalid_argument otherwise.
float ParseDecimalFloat(const std::string& text);

}  // namespace host
