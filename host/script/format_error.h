// The error for malformed or truncated bytes (reads past the end, bad lengths, bad pack
// data); it carries no stack trace, since the fault is in the data, not in the host.
#pragma once

#include <stdexcept>
#include <string>

namespace host {

// Decoders of outside bytes raise it often; capturing a stack each time would cost more
// than the decoding.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace host
