/*
 * Turns errors into readable text in two stages: constructing an Error captures and demangles the
 * stack at once, and FullErrorText later joins that saved text to the message.
 */
#include "host/frame/error.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace host {

Error::Error(const std::string& message)
    : std::runtime_error(message), stack_(CurrentStackTrace(2)) {}

std::string DemangleFrameLine(std::string line) {
  // "binary(mangled+0x12) [0x...]": demangle the middle part when there is one.
  size_t open = line.find('('), plus = line.find('+', open);
  // In "app(_Z3foov+0x12)" open is 3 and plus is 11, so the seven characters "_Z3foov" are cut
  // out; "app(+0x12)" has nothing between the two and stays as it is.
  if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
    std::string mangled = line.substr(open + 1, plus - open - 1);
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> dem(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
    if (status == 0 && dem) line = line.substr(0, open + 1) + dem.get() + line.substr(plus);
  }
  return line;
}

std::string CurrentStackTrace(int skip) {
  void* frames[48];
  int n = backtrace(frames, 48);
  std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, n), &std::free);
  std::string out;
  // A null symbols array gives an empty trace. One free releases all the strings, since
  // backtrace_symbols returns a single block.
  for (int i = skip; i < n && symbols; ++i) {
    std::string line = DemangleFrameLine(symbols.get()[i]);
    out += "  at " + line + "\n";
  }
  return out;
}

std::string FullErrorText(const std::exception& e) {
  std::string text = e.what();
  if (auto* he = dynamic_cast<const Error*>(&e); he && !he->stack().empty())
    text += "\n" + he->stack();
  return text;
}

}  // namespace host
