#pragma once

// UTF-8 text as UTF-16 or UTF-32 units, and back, written apart from the
// program's own turning of units (only its names of the encodings are
// shared), for the tests of wide objects.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/wide_text.h"

namespace b3d::testing {

inline bool BigEndian(TextEncoding e) { return e == TextEncoding::kUtf16Be || e == TextEncoding::kUtf32Be; }
inline int Size(TextEncoding e) {
  return e == TextEncoding::kUtf32Le || e == TextEncoding::kUtf32Be ? 4 : 2;
}

inline std::string Mark(TextEncoding e) {
  switch (e) {
    case TextEncoding::kUtf16Le: return "\xFF\xFE";
    case TextEncoding::kUtf16Be: return "\xFE\xFF";
    case TextEncoding::kUtf32Le: return std::string("\xFF\xFE\0\0", 4);
    case TextEncoding::kUtf32Be: return std::string("\0\0\xFE\xFF", 4);
    case TextEncoding::kBytes: break;
  }
  return "";
}

inline void PutUnit(TextEncoding e, uint32_t unit, std::string& out) {
  for (int i = 0; i < Size(e); ++i) {
    int shift = 8 * (BigEndian(e) ? Size(e) - 1 - i : i);
    out += static_cast<char>((unit >> shift) & 0xFF);
  }
}

// UTF-8 text in units. A surrogate written in three bytes (ED A0 80) is
// that unit alone, so that a test can hold a lone one.
inline std::string ToUnits(TextEncoding e, const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    auto b = [&](size_t k) { return static_cast<uint8_t>(text[i + k]); };
    uint32_t value;
    size_t length;
    if (b(0) < 0x80) value = b(0), length = 1;
    else if (b(0) < 0xE0) value = (b(0) & 0x1Fu) << 6 | (b(1) & 0x3F), length = 2;
    else if (b(0) < 0xF0) value = (b(0) & 0x0Fu) << 12 | (b(1) & 0x3Fu) << 6 | (b(2) & 0x3F), length = 3;
    else value = (b(0) & 0x07u) << 18 | (b(1) & 0x3Fu) << 12 | (b(2) & 0x3Fu) << 6 | (b(3) & 0x3F), length = 4;
    i += length;
    if (Size(e) == 2 && value >= 0x10000) {
      PutUnit(e, 0xD800 | ((value - 0x10000) >> 10), out);
      PutUnit(e, 0xDC00 | ((value - 0x10000) & 0x3FF), out);
    } else {
      PutUnit(e, value, out);
    }
  }
  return out;
}

inline void PutUtf8(uint32_t value, std::string& out) {
  if (value < 0x80) {
    out += static_cast<char>(value);
  } else if (value < 0x800) {
    out += static_cast<char>(0xC0 | (value >> 6));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    out += static_cast<char>(0xE0 | (value >> 12));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (value >> 18));
    out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  }
}

// Units back to UTF-8, a pair as its character, a lone surrogate in three
// bytes; a file whose length makes no whole unit fails.
inline ::testing::AssertionResult FromUnits(TextEncoding e, const std::string& file, std::string& text) {
  if (file.size() % static_cast<size_t>(Size(e)) != 0) return ::testing::AssertionFailure() << "a cut unit";
  std::vector<uint32_t> units;
  for (size_t i = 0; i < file.size(); i += static_cast<size_t>(Size(e))) {
    uint32_t unit = 0;
    for (int k = 0; k < Size(e); ++k) {
      int shift = 8 * (BigEndian(e) ? Size(e) - 1 - k : k);
      unit |= uint32_t{static_cast<uint8_t>(file[i + static_cast<size_t>(k)])} << shift;
    }
    units.push_back(unit);
  }
  text.clear();
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t u = units[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      PutUtf8(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00), text);
      ++i;
    } else {
      PutUtf8(u, text);
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace b3d::testing
