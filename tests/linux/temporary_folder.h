// A folder of its own under /tmp for each test of the Linux host on the real
// file system, removed with all it holds at the test's end, and the files
// in it written and read whole.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace b3d::host {

class TemporaryFolderTest : public ::testing::Test {
 protected:
  /// `prefix` names the folder's kind, as in "/tmp/b3d-folders-XXXXXX".
  explicit TemporaryFolderTest(const std::string& prefix) {
    std::string pattern = "/tmp/b3d-" + prefix + "-XXXXXX";
    dir_ = mkdtemp(pattern.data());
  }
  ~TemporaryFolderTest() override { std::filesystem::remove_all(dir_); }

  std::string In(const std::string& name) const { return dir_ + "/" + name; }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  std::string dir_;
};

}  // namespace b3d::host
