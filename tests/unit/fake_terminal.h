#pragma once

#include <cstring>
#include <deque>
#include <string>

#include "host/linux/ecma48_writer.h"
#include "host/terminal.h"

namespace b3d::testing {

/// A screen cell's glyph as UTF-8.
inline std::string Utf8(uint32_t code_point) {
  uint8_t bytes[4];
  int count = host::EncodeUtf8(code_point, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
}

/// A terminal in memory: what the console wrote, as the Linux terminal's
/// escape sequences, and the keys it is to read. The bytes of one Type()
/// come in one read, as a terminal sends a key's bytes or a piece of a
/// paste, as far as the reader's buffer holds them. A pause, or an empty
/// key queue, is a time-out; `break_after_keys` raises the Break once that
/// many bytes have been read.
class FakeTerminal final : public host::Terminal, public host::ByteOutput {
 public:
  static constexpr int kPause = -1;
  static constexpr int kReadEnd = -2;
  std::string written;
  std::deque<int> keys;
  void Type(const std::string& bytes) {
    for (char c : bytes) keys.push_back(static_cast<uint8_t>(c));
    keys.push_back(kReadEnd);
  }
  void Pause() { keys.push_back(kPause); }
  /// The bytes not read yet.
  std::string Unread() const {
    std::string bytes;
    for (int key : keys) {
      if (key >= 0) bytes += static_cast<char>(key);
    }
    return bytes;
  }
  host::ScreenSize size{80, 25};
  uint8_t erase = 127;
  bool escape_sequences = true;
  bool types_utf8 = true;
  bool started = false, restored = false, start_fails = false;
  bool break_pending = false, termination_pending = false;
  bool foreground = true;
  int break_after_keys = -1;
  int writes = 0, discards = 0, timeouts = 0, resumes = 0, reads = 0;
  int drains = 0, drain_quiet_ms = 0, drain_limit_ms = 0;
  int typed_ahead = 0;
  unsigned events = 0;   // handed out by the next TakeEvents()
  int event_after_keys = -1;  // an event once that many bytes have been read

  host::StartResult Start() override {
    started = true;
    return start_fails ? host::StartResult::kNoTerminal : host::StartResult::kStarted;
  }
  void Restore() override { restored = true; }
  host::ScreenSize Size() override { return size; }
  uint8_t EraseCharacter() override { return erase; }
  host::ScreenWriter& Writer() override { return writer_; }
  bool EscapeBeginsSequences() override { return escape_sequences; }
  bool TypesUtf8() override { return types_utf8; }
  void Write(const uint8_t* bytes, int count) override {
    ++writes;
    written.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
  }
  int ReadKeys(uint8_t* buffer, int capacity, int) override {
    if (termination_pending) return kTerminated;
    if (break_after_keys == 0) {
      break_after_keys = -1;
      break_pending = true;
    }
    if (break_pending) return kBreak;
    if (event_after_keys == 0) {
      event_after_keys = -1;
      return kEvent;
    }
    while (!keys.empty() && keys.front() == kReadEnd) keys.pop_front();
    if (keys.empty() || keys.front() == kPause) {
      if (!keys.empty()) keys.pop_front();
      ++timeouts;
      return kTimedOut;
    }
    int count = 0;
    while (count < capacity && !keys.empty() && keys.front() >= 0 && break_after_keys != 0 &&
           event_after_keys != 0) {
      buffer[count++] = static_cast<uint8_t>(keys.front());
      keys.pop_front();
      if (break_after_keys > 0) --break_after_keys;
      if (event_after_keys > 0) --event_after_keys;
    }
    if (!keys.empty() && keys.front() == kReadEnd) keys.pop_front();
    ++reads;
    return count;
  }
  bool KeysWaiting() override {
    for (int key : keys) {
      if (key == kPause) return false;
      if (key >= 0) return true;
    }
    return false;
  }
  void DiscardTypedAhead() override {
    ++discards;
    keys.clear();
  }
  // The keys up to the next pause are the rest of a paste; what follows
  // the pause is typed later, and stays. The termination ends it only
  // afterwards.
  host::Stop DiscardPaste(int quiet_ms, int limit_ms) override {
    ++drains;
    drain_quiet_ms = quiet_ms;
    drain_limit_ms = limit_ms;
    while (!keys.empty() && keys.front() != kPause) keys.pop_front();
    if (!keys.empty()) keys.pop_front();
    ++discards;
    return termination_pending ? host::Stop::kTermination : host::Stop::kNone;
  }
  int TypedAhead() override { return typed_ahead; }
  unsigned TakeEvents() override {
    unsigned taken = events;
    events = 0;
    return taken;
  }
  host::Stop Resume() override {
    ++resumes;
    return host::Stop::kNone;
  }
  bool InForeground() override { return foreground; }
  bool BreakPending() override { return break_pending; }
  void ClearBreak() override { break_pending = false; }
  bool TerminationPending() override { return termination_pending; }

 private:
  host::Ecma48Writer writer_{*this};
};

}  // namespace b3d::testing
