/*
 * Stands in for the host's file services, so that a run can be tested without a disk. Reads hand
 * out the source string piece by piece and writes append to the target string, while counters and
 * records keep what the caller asked for. A test sets the public fields before the run to shape
 * sizes, identities and failures, and looks at the records afterwards. The read position is never
 * set back, so a fresh object is needed for each run.
 */
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "host/files.h"

namespace b3d::testing {

/// File services in memory: one source (handle 10), one target (handle 11),
/// every call counted, any call made to fail.
class FakeFiles final : public host::FileHost {
 public:
  static constexpr int kSource = 10;
  static constexpr int kTarget = 11;

  std::string source;
  // A read returns the least of this, the caller's capacity and what is left of the source; at the
  // end that is 0 bytes without an error.
  int bytes_per_read = 128;   // fewer: a pipe or a terminal
  std::string target;
  long target_room = -1;      // bytes the disk can still take; -1: no limit
  bool target_is_device = false;
  // Source and target differ in their last value, so by default they are two files. Give both the
  // same identity to make Create refuse the target.
  host::FileIdentity source_identity{true, false, 1, 100};
  host::FileIdentity target_identity{true, false, 1, 200};
  host::FileIdentity standard_output_identity{false, true, 0, 0};
  int terminal_handle = -1;  // the handle that is the console's terminal

  // The Nth call of a kind fails (1-based), once or from then on.
  int fail_read_at = 0, fail_write_at = 0, fail_close_at = 0;
  // With fail_write_at = 2, only the second write fails; with this set, the third and later ones
  // fail too. A position of 0 turns the failure off.
  bool fail_persistently = false;
  host::DosError failure = host::kGeneralFailure;
  host::DosError open_error = host::kNoError, create_error = host::kNoError;

  int opens = 0, creates = 0, reads = 0, writes = 0, closes = 0;
  std::vector<int> write_sizes;
  std::vector<int> closed_handles;
  bool target_whole = false;  // the target's close was told it is whole
  std::string last_name;
  host::NameEncoding last_encoding = host::NameEncoding::kUtf8;
  host::FileIdentity kept{};

  host::IoResult OpenForReading(const uint8_t* name, int length, host::NameEncoding encoding) override {
    ++opens;
    last_name.assign(reinterpret_cast<const char*>(name), static_cast<size_t>(length));
    last_encoding = encoding;
    // The call is counted and the name kept before this, so a test can check them for a failed
    // open too.
    if (open_error != host::kNoError) return {-1, open_error};
    return {kSource, host::kNoError};
  }
  host::IoResult Create(const uint8_t* name, int length, host::NameEncoding encoding,
                        const host::FileIdentity& keep) override {
    ++creates;
    last_name.assign(reinterpret_cast<const char*>(name), static_cast<size_t>(length));
    last_encoding = encoding;
    kept = keep;
    if (create_error != host::kNoError) return {-1, create_error};
    // Comes before the clear, so a refused target keeps its content. The third value tells this
    // refusal from an access error set through create_error.
    if (host::SameRegularFile(target_identity, keep)) return {-1, host::kAccessDenied, true};
    target.clear();
    return {kTarget, host::kNoError};
  }
  host::DosError identify_error = host::kNoError;  // every Identify fails with it
  int identifies = 0;
  host::DosError Identify(int handle, host::FileIdentity& identity) override {
    ++identifies;
    if (identify_error != host::kNoError) return identify_error;
    if (handle == kSource || handle == host::kStandardInput) identity = source_identity;
    else if (handle == kTarget) identity = target_identity;
    else if (handle == host::kStandardOutput) identity = standard_output_identity;
    else return host::kInvalidHandle;
    // The flag replaces whatever target_identity says about being a device.
    if (handle == kTarget) identity.character_device = target_is_device;
    return host::kNoError;
  }
  bool IsTerminal(int handle) override { return handle == terminal_handle; }
  host::IoResult Read(int, uint8_t* buffer, int capacity) override {
    ++reads;
    if (Fails(reads, fail_read_at)) return {0, failure};
    int n = static_cast<int>(source.size() - read_position_);
    if (n > capacity) n = capacity;
    if (n > bytes_per_read) n = bytes_per_read;
    std::memcpy(buffer, source.data() + read_position_, static_cast<size_t>(n));
    read_position_ += static_cast<size_t>(n);
    return {n, host::kNoError};
  }
  host::IoResult Write(int, const uint8_t* bytes, int count) override {
    ++writes;
    // Records the size asked for, even if the write then fails or takes less.
    write_sizes.push_back(count);
    if (Fails(writes, fail_write_at)) return {0, failure};
    int taken = count;
    // A full disk shows as a short count and not as an error: with room for 100, a write of 128
    // takes 100, and the next takes 0.
    if (target_room >= 0 && taken > target_room) taken = static_cast<int>(target_room);
    if (target_room >= 0) target_room -= taken;
    target.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(taken));
    return {taken, host::kNoError};
  }
  host::LeftBehind left_behind;
  std::vector<const char*> attributes_not_kept;
  host::LeftBehind TargetLeftBehind() override { return left_behind; }
  const char* AttributeNotKept(int index) override {
    return index < static_cast<int>(attributes_not_kept.size()) ? attributes_not_kept[static_cast<size_t>(index)] : nullptr;
  }
  // Compares with what Read has handed out so far, so the answer changes as the run goes on.
  bool HoldsMoreThanRead(int) override { return read_position_ < source.size() && source_is_file; }
  bool source_is_file = true;  // a pipe tells nothing of what is still to come
  host::DosError Close(int handle, bool whole) override {
    ++closes;
    closed_handles.push_back(handle);
    if (handle == kTarget) target_whole = whole;
    // A failing close is still recorded above, and it reports an invalid handle, not the error in
    // `failure`.
    return Fails(closes, fail_close_at) ? host::kInvalidHandle : host::kNoError;
  }

 private:
  bool Fails(int call, int at) const {
    return at > 0 && (call == at || (fail_persistently && call > at));
  }
  size_t read_position_ = 0;
};

}  // namespace b3d::testing
