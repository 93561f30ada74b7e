// UTF-16 views of the host's UTF-8 text: the log counts chunk sizes and warning digests in
// UTF-16 code units, so these walk UTF-8 and count units explicitly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The UTF-16 code units of s. A byte that does not start a valid UTF-8 sequence stands for
// one U+FFFD unit; code points above U+FFFF give a surrogate pair.
std::u16string ToUtf16(std::string_view s);

// Cuts s from the front into pieces of at most max_units UTF-16 units (the last one
// shorter). A surrogate pair is never split: a piece ends before a pair that would not fit.
std::vector<std::string_view> SplitByUtf16Units(std::string_view s, size_t max_units);

}  // namespace host
