#pragma once

#include <cstdint>

namespace b3d {

/// The control codes that mean something to the line files, the screen or
/// the keys.
inline constexpr uint8_t kCtrlA = 1;
inline constexpr uint8_t kCtrlD = 4;
inline constexpr uint8_t kCtrlF = 6;
inline constexpr uint8_t kBel = 7;
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kLf = 10;
inline constexpr uint8_t kCr = 13;
inline constexpr uint8_t kCtrlS = 19;
inline constexpr uint8_t kCtrlZ = 26;
inline constexpr uint8_t kEsc = 27;

}  // namespace b3d
