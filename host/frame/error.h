// Host errors and their full text: the message plus, for errors the host raises itself,
// the stack where they were raised. Hooks that catch an error log this text as one line.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace host {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message);
  const std::string& stack() const { return stack_; }

 private:
  std::string stack_;
};

// The current call stack, one frame a line.
std::string CurrentStackTrace(int skip = 1);
// One frame line of the C library's backtrace text with its symbol demangled.
std::string DemangleFrameLine(std::string line);
// what() and, when the error carries one, its stack trace.
std::string FullErrorText(const std::exception& e);
// Runs f; an error it raises is written with GCIO.WriteLine and swallowed.
template <class F>
void Guard(F&& f);

}  // namespace host

#include "host/frame/gc_io.h"

namespace host {
template <class F>
void Guard(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    GCIO::Instance().WriteLine(FullErrorText(e));
  }
}
}  // namespace host
