#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/conversion.h"
#include "fake_files.h"

namespace b3d::testing {

/// The run's conversion over files in memory, for an object in `format`
/// (its source named for it); undecided, its first line that the rules
/// change decides. The source comes `bytes_per_read` bytes a read at most.
inline std::string ConvertedInMemory(const std::string& source, Format format,
                                     int bytes_per_read = 128) {
  FakeFiles files;
  files.source = source;
  files.bytes_per_read = bytes_per_read;
  auto conversion = std::make_unique<Conversion>(files);  // large: kept off the stack
  const std::string name = format == Format::kB3d ? "in.b3d" : format == Format::kCsv ? "in.csv" : "in";
  const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
  conversion->ChooseFormat(bytes, static_cast<int>(name.size()), nullptr, 0);
  conversion->Source().BindWithoutCopy(bytes, static_cast<int>(name.size()), host::NameEncoding::kUtf8);
  conversion->Target().BindWithoutCopy(reinterpret_cast<const uint8_t*>("out"), 3, host::NameEncoding::kUtf8);
  EXPECT_TRUE(conversion->OpenSource() && conversion->CreateTarget() && conversion->Convert() &&
              conversion->CloseFiles());
  EXPECT_FALSE(conversion->End().Failed());
  return files.target;
}

}  // namespace b3d::testing
