/*
 * Converts lists of texts into stored floats or copies them as they are, returning references to
 * members that the next call of the same method overwrites.
 */
#include "host/presentation/bezier_points.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace host {

float ParseDecimalFloat(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
  const std::string t = text.substr(a, b - a);
  // Only decimal forms: strtof alone would take hex, "inf" and "nan" too.
  bool digit = false;
  for (char c : t) {
    if (std::isdigit(static_cast<unsigned char>(c)))
      digit = true;
    else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E')
      throw std::invalid_argument("not a decimal float: " + text);
  }
  // Rejects empty or blank text and strings of signs alone, such as "+-".
  if (!digit) throw std::invalid_argument("not a decimal float: " + text);
  char* end = nullptr;
  const float v = std::strtof(t.c_str(), &end);
  // Catches allowed characters in a wrong order: "1e" stops after the 1, so the ends differ and it
  // throws.
  if (end != t.c_str() + t.size()) throw std::invalid_argument("not a decimal float: " + text);
  return v;
}

const std::vector<float>& BezierPoints::obj_turn_fl(const std::vector<std::string>& texts) {
  std::vector<float> out;
  out.reserve(texts.size());
  for (const std::string& s : texts) out.push_back(ParseDecimalFloat(s));
  // Replaced only after every text has parsed, so an exception leaves the previous list intact.
  f_list = std::move(out);
  return f_list;
}

const std::vector<std::string>& BezierPoints::obj_turn_ease(const std::vector<std::string>& texts) {
  s_list = texts;
  return s_list;
}

}  // namespace host
