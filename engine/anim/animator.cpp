/*
 * Reads animator parameters back by name through one shared lookup, which returns zero or false
 * for a missing name without inserting it.
 */
#include "engine/anim/animator.h"

namespace engine {

namespace {
template <class M>
typename M::mapped_type Lookup(const M& m, const std::string& name) {
  auto it = m.find(name);
  return it == m.end() ? typename M::mapped_type{} : it->second;
}
}  // namespace

int Animator::GetInteger(const std::string& name) const {
  return Lookup(ints_, name);
}
float Animator::GetFloat(const std::string& name) const {
  return Lookup(floats_, name);
}
bool Animator::GetBool(const std::string& name) const {
  return Lookup(bools_, name);
}

}  // namespace engine
