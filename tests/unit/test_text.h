/*
 * Carries a std::string into a LineText and back by pointer and explicit length, so a zero byte
 * does not end the text.
 */
#pragma once

#include <string>

#include "text/line_text.h"

namespace b3d::testing {

inline LineText Text(const std::string& s) {
  return LineText::FromBytes(reinterpret_cast<const uint8_t*>(s.data()),
                             static_cast<int>(s.size()));
}

inline std::string Str(const LineText& t) {
  return std::string(reinterpret_cast<const char*>(t.Bytes()),
                     static_cast<size_t>(t.Length()));
}

}  // namespace b3d::testing
