// The composite format of count-down texts ("{0:D2}:{1:D2}:{2:D2}", alignment, escaped
// braces) over integer arguments; a bad format never throws: its text is shown as it is.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace host {

// Writes fmt with args into out (its storage reused). Items: {index[,alignment][:spec]}
// with spec D or Dn (at least n digits), X or Xn (hex), or a custom run of '0' and '#';
// "{{" and "}}" are braces. On a bad format out = fmt, one warning line for a format that
// was not the last bad one, and false.
bool FormatCountDown(std::string& out, std::string_view fmt, std::span<const int32_t> args);

// The hours, minutes and seconds of a remaining time formatted with fmt.
bool FormatRemaining(std::string& out, std::string_view fmt, int32_t remaining);

}  // namespace host
