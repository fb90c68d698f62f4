// The Windows file services on real files (under Wine when built here).
#include "host/win32/files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/win32/arguments.h"

namespace b3d::host {
namespace {

// Widens byte by byte, which is right for ASCII only. Names with an umlaut are therefore written
// as wide literals and added to the widened folder.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

class Win32FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring wide = std::wstring(temp) + L"b3d-files-" + std::to_wstring(GetCurrentProcessId()) +
                        L"-" + std::to_wstring(++serial_);
    ASSERT_TRUE(CreateDirectoryW(wide.c_str(), nullptr));
    dir_ = std::string(wide.begin(), wide.end()) + "\\";
  }
  void TearDown() override {
    RemoveTree(Wide(dir_));
  }
  static void RemoveTree(const std::wstring& dir) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((dir + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        std::wstring path = dir + name;
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(path + L"\\");
        } else {
          DeleteFileW(path.c_str());
        }
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(dir.c_str());
  }
  void Put(const std::string& name, const std::string& content) {
    HANDLE h = CreateFileW(Wide(dir_ + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(h);
  }
  std::string Content(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    char buffer[4096];
    DWORD got = 0;
    ReadFile(h, buffer, sizeof buffer, &got, nullptr);
    CloseHandle(h);
    return std::string(buffer, got);
  }
  std::string Content(const std::string& name) { return Content(Wide(dir_ + name)); }
  // A name in the test's folder, as typed unless told otherwise.
  IoResult Open(const std::string& name, NameEncoding encoding = NameEncoding::kCodePage437) {
    std::string path = dir_ + name;
    return files_.OpenForReading(reinterpret_cast<const uint8_t*>(path.data()),
                                 static_cast<int>(path.size()), encoding);
  }
  IoResult Create(const std::string& name, NameEncoding encoding = NameEncoding::kCodePage437,
                  const FileIdentity& keep = {}) {
    std::string path = dir_ + name;
    return files_.Create(reinterpret_cast<const uint8_t*>(path.data()),
                         static_cast<int>(path.size()), encoding, keep);
  }
  IoResult Create(const std::string& name, const FileIdentity& keep) {
    return Create(name, NameEncoding::kCodePage437, keep);
  }
  FileIdentity IdentityOf(int handle) {
    FileIdentity identity;
    EXPECT_EQ(files_.Identify(handle, identity), 0);
    return identity;
  }

  // Static, because GoogleTest makes a new fixture object for each test and a plain member would
  // start again at 0 every time.
  static int serial_;
  Win32Files files_;
  std::string dir_;
};

int Win32FilesTest::serial_ = 0;

TEST_F(Win32FilesTest, ReadsAndWritesAndReplacesAnExistingTarget) {
  Put("quelle.b3d", "Vertex 1,2,3\r\n");
  // Longer than the 5 bytes written later, so that a target not emptied would show the old text's
  // tail after the new line.
  Put("ziel.b3d", "a much longer old content that must go");
  IoResult source = Open("quelle.b3d");
  ASSERT_EQ(source.error, 0);
  uint8_t buffer[128];
  IoResult got = files_.Read(source.value, buffer, sizeof buffer);
  EXPECT_EQ(got.error, 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(got.value)),
            "Vertex 1,2,3\r\n");
  EXPECT_EQ(files_.Read(source.value, buffer, sizeof buffer).value, 0) << "the end of the data";
  IoResult target = Create("ziel.b3d", IdentityOf(source.value));
  ASSERT_EQ(target.error, 0);
  IoResult wrote = files_.Write(target.value, reinterpret_cast<const uint8_t*>("neu\r\n"), 5);
  EXPECT_EQ(wrote.value, 5);
  EXPECT_EQ(files_.Close(source.value, true), 0);
  EXPECT_EQ(files_.Close(target.value, true), 0);
  EXPECT_EQ(Content("ziel.b3d"), "neu\r\n");
}

// Counts the files whose names start with ".b3d-", the form the unfinished targets have. The names
// the tests give their own files start otherwise and are not counted.
int TemporaryFiles(const std::string& dir) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Wide(dir + ".b3d-*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int count = 0;
  do ++count;
  while (FindNextFileW(search, &found));
  FindClose(search);
  return count;
}

// The old target stays as it was until the close, which puts the whole
// new one in its place with the old one's attributes; a target closed as
// not whole leaves the old one.
TEST_F(Win32FilesTest, AnExistingTargetIsReplacedOnlyWhole) {
  for (bool whole : {true, false}) {
    SCOPED_TRACE(whole ? "whole" : "not whole");
    // Sets the old content anew for the second pass, which would otherwise find what the first one
    // wrote.
    Put("ziel.b3d", "alt");
    std::wstring name = Wide(dir_ + "ziel.b3d");
    SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN);
    IoResult target = Create("ziel.b3d");
    ASSERT_EQ(target.error, 0);
    EXPECT_EQ(TemporaryFiles(dir_), 1);
    EXPECT_EQ(files_.Write(target.value, reinterpret_cast<const uint8_t*>("neu\r\n"), 5).value, 5);
    // The 5 bytes are written by now, but they are in the temporary file; whoever opens the target
    // by its name still reads the old content.
    EXPECT_EQ(Content("ziel.b3d"), "alt");
    EXPECT_EQ(files_.Close(target.value, whole), 0);
    EXPECT_EQ(Content("ziel.b3d"), whole ? "neu\r\n" : "alt");
    EXPECT_NE(GetFileAttributesW(name.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(TemporaryFiles(dir_), 0);
    // Needed for the second pass: CREATE_ALWAYS with plain attributes is denied on an existing
    // hidden file, so Put would fail there.
    SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST_F(Win32FilesTest, ANewTargetAppearsOnlyAtTheClose) {
  IoResult target = Create("neu.b3d");
  ASSERT_EQ(target.error, 0);
  EXPECT_EQ(Content("neu.b3d"), "<missing>");
  files_.Write(target.value, reinterpret_cast<const uint8_t*>("x\r\n"), 3);
  EXPECT_EQ(files_.Close(target.value, true), 0);
  EXPECT_EQ(Content("neu.b3d"), "x\r\n");
  // Closed as not whole, a target that did not exist before must leave nothing: neither its name
  // nor, as the last check shows, a temporary file.
  IoResult abandoned = Create("nie.b3d");
  ASSERT_EQ(abandoned.error, 0);
  EXPECT_EQ(files_.Close(abandoned.value, false), 0);
  EXPECT_EQ(Content("nie.b3d"), "<missing>");
  EXPECT_EQ(TemporaryFiles(dir_), 0);
}

// A second target while the first is open is refused with 4 rather than
// written in place; the first goes on unharmed, and once it is closed,
// whole or not, the next one is replaced as the first was.
TEST_F(Win32FilesTest, OneTargetIsReplacedAtATime) {
  for (bool whole : {true, false}) {
    SCOPED_TRACE(whole ? "after a whole one" : "after one not whole");
    Put("zweites.b3d", "alt");
    IoResult first = Create("erstes.b3d");
    ASSERT_EQ(first.error, 0);
    EXPECT_EQ(Create("zweites.b3d").error, 4);
    EXPECT_EQ(Create("drittes.b3d").error, 4);
    EXPECT_EQ(Content("zweites.b3d"), "alt");
    EXPECT_EQ(Content("drittes.b3d"), "<missing>");
    EXPECT_EQ(TemporaryFiles(dir_), 1);
    EXPECT_EQ(files_.Write(first.value, reinterpret_cast<const uint8_t*>("eins"), 4).value, 4);
    EXPECT_EQ(files_.Close(first.value, whole), 0);
    EXPECT_EQ(Content("erstes.b3d"), whole ? "eins" : "<missing>");
    IoResult next = Create("zweites.b3d");
    ASSERT_EQ(next.error, 0);
    EXPECT_EQ(files_.Write(next.value, reinterpret_cast<const uint8_t*>("zwei"), 4).value, 4);
    EXPECT_EQ(Content("zweites.b3d"), "alt");
    EXPECT_EQ(files_.Close(next.value, true), 0);
    EXPECT_EQ(Content("zweites.b3d"), "zwei");
    EXPECT_EQ(TemporaryFiles(dir_), 0);
    DeleteFileW(Wide(dir_ + "erstes.b3d").c_str());
  }
}

// A file with a second name is written in place, so that both names keep
// showing the same file.
// A target with a second name keeps both: the whole mirror waits in a
// temporary file and is written over it only at a whole close; a close
// that is not whole leaves it as it was.
TEST_F(Win32FilesTest, ATargetWithTwoNamesIsWrittenOverOnlyAtAWholeClose) {
  for (bool whole : {true, false}) {
    SCOPED_TRACE(whole ? "whole" : "not whole");
    DeleteFileW(Wide(dir_ + "zweiter.b3d").c_str());
    Put("ziel.b3d", "die alte, längere Zieldatei");
    ASSERT_TRUE(CreateHardLinkW(Wide(dir_ + "zweiter.b3d").c_str(), Wide(dir_ + "ziel.b3d").c_str(), nullptr));
    IoResult target = Create("ziel.b3d");
    ASSERT_EQ(target.error, 0);
    EXPECT_EQ(TemporaryFiles(dir_), 1);
    EXPECT_EQ(files_.Write(target.value, reinterpret_cast<const uint8_t*>("neu"), 3).value, 3);
    EXPECT_EQ(Content("ziel.b3d"), "die alte, längere Zieldatei");
    EXPECT_EQ(files_.Close(target.value, whole), 0);
    const char* now = whole ? "neu" : "die alte, längere Zieldatei";
    EXPECT_EQ(Content("ziel.b3d"), now);
    EXPECT_EQ(Content("zweiter.b3d"), now);
    EXPECT_EQ(TemporaryFiles(dir_), 0);
    EXPECT_EQ(files_.TargetLeftBehind().path, nullptr);
  }
}

TEST_F(Win32FilesTest, FailuresHaveTheirNumbers) {
  CreateDirectoryW(Wide(dir_ + "ordner").c_str(), nullptr);
  Put("schreibgeschuetzt.b3d", "bleibt");
  SetFileAttributesW(Wide(dir_ + "schreibgeschuetzt.b3d").c_str(), FILE_ATTRIBUTE_READONLY);
  // A missing file is 2, but a missing folder on the way to it is 3. A folder opened as a file and
  // a write-protected target are both 5.
  EXPECT_EQ(Open("fehlt.b3d").error, 2);
  EXPECT_EQ(Open("fehlt\\quelle.b3d").error, 3);
  EXPECT_EQ(Open("ordner").error, 5);
  EXPECT_EQ(Create("fehlt\\ziel.b3d").error, 3);
  EXPECT_EQ(Create("ordner").error, 5);
  EXPECT_EQ(Create("a\"b.b3d").error, 3) << "not a name";
  EXPECT_EQ(Create("schreibgeschuetzt.b3d").error, 5) << "run as root?";
  EXPECT_EQ(Content("schreibgeschuetzt.b3d"), "bleibt");
  // No open has succeeded in this test, so neither 40 nor 7 is a handle in use: closing and
  // reading both give 6.
  EXPECT_EQ(files_.Close(40, true), 6);
  uint8_t byte;
  EXPECT_EQ(files_.Read(7, &byte, 1).error, 6);
}

// Whatever the spelling, the source's own file is refused and left whole.
TEST_F(Win32FilesTest, TheSourceUnderAnyNameIsRefused) {
  CreateDirectoryW(Wide(dir_ + "unter").c_str(), nullptr);
  Put("Langer Dateiname.b3d", "Face 1,2,3\r\n");
  wchar_t short_name[MAX_PATH] = L"";
  GetShortPathNameW(Wide(dir_ + "Langer Dateiname.b3d").c_str(), short_name, MAX_PATH);
  std::wstring short_wide = short_name;
  // GetShortPathNameW gives the whole path; only the part after the last backslash is wanted, as
  // Create puts the folder in front again.
  short_wide = short_wide.substr(short_wide.rfind(L'\\') + 1);
  ASSERT_TRUE(CreateHardLinkW(Wide(dir_ + "verweis.b3d").c_str(),
                              Wide(dir_ + "Langer Dateiname.b3d").c_str(), nullptr));
  // The hard link shares no part of its name with the source, so comparing paths could not find it
  // out; only the identity of the open file can.
  const std::string spellings[] = {
      "verweis.b3d",
      "Langer Dateiname.b3d",
      "LANGER DATEINAME.B3D",
      "unter\\..\\Langer Dateiname.b3d",
      std::string(short_wide.begin(), short_wide.end()),
  };
  // Where the volume makes no short names, the long name comes back and that spelling would test
  // nothing new.
  EXPECT_NE(short_wide, L"Langer Dateiname.b3d") << "a short name of its own";
  IoResult source = Open("Langer Dateiname.b3d");
  ASSERT_EQ(source.error, 0);
  FileIdentity keep = IdentityOf(source.value);
  EXPECT_TRUE(keep.regular);
  for (const std::string& spelling : spellings) {
    IoResult target = Create(spelling, keep);
    EXPECT_EQ(target.error, 5) << spelling;
    // Reached only when a spelling was wrongly accepted; the handle is given back so that the
    // remaining spellings do not run out of slots.
    if (target.error == 0) files_.Close(target.value, true);
  }
  EXPECT_EQ(Content("Langer Dateiname.b3d"), "Face 1,2,3\r\n");
  files_.Close(source.value, true);
}

// A path beyond the old limit of 260 is opened and created whole; the
// folders for it are made here with the long form, as nothing else could.
TEST_F(Win32FilesTest, APathOf300CharactersAndMore) {
  std::string part(100, 'l');
  // 100 + 1 + 100 + 1 + 104 = 306 characters before the folder is added, while each single part
  // stays below the 255 that a name may have.
  std::string path = part + "\\" + part + "\\" + part + ".b3d";
  // One level at a time, the outer first: CreateDirectoryW does not make missing parents.
  ASSERT_TRUE(CreateDirectoryW(Wide("\\\\?\\" + dir_ + part).c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(Wide("\\\\?\\" + dir_ + part + "\\" + part).c_str(), nullptr));
  ASSERT_GE(dir_.size() + path.size(), 300u);
  IoResult target = Create(path);
  ASSERT_EQ(target.error, 0);
  files_.Write(target.value, reinterpret_cast<const uint8_t*>("Face 3,2,1\r\n"), 12);
  EXPECT_EQ(files_.Close(target.value, true), 0);
  EXPECT_EQ(Content(Wide("\\\\?\\" + dir_ + path)), "Face 3,2,1\r\n");
  IoResult source = Open(path);
  ASSERT_EQ(source.error, 0);
  uint8_t buffer[16];
  EXPECT_EQ(files_.Read(source.value, buffer, sizeof buffer).value, 12);
  files_.Close(source.value, true);
  EXPECT_EQ(Open(part + "\\fehlt\\" + part).error, 3);
}

// Windows would take what follows a ':' for a stream of the file, or a
// part of 256 characters for a file it cannot find.
TEST_F(Win32FilesTest, ANameWindowsWouldMisreadIsAPathNotFound) {
  Put("baum.b3d", "Vertex 1,2,3\r\n");
  EXPECT_EQ(Create("ziel.b3d:versteckt").error, 3);
  // Opening a stream for writing would also create the file that carries it, so the name before
  // the colon must not have appeared either.
  EXPECT_EQ(Content("ziel.b3d"), "<missing>");
  EXPECT_EQ(Open("baum.b3d:versteckt").error, 3);
  // One character more than the 255 a single part may have. It is refused as the last part and,
  // further down, as a folder on the way.
  std::string too_long(256, 'x');
  EXPECT_EQ(Open(too_long).error, 3);
  EXPECT_EQ(Create(too_long).error, 3);
  EXPECT_EQ(Create(too_long + "\\ziel.b3d").error, 3);
}

// A printer or serial port with nothing behind it is a device that is not
// ready, as a source and as a target, and no file of its name is made;
// NUL with the colon DOS allowed after a device's name is NUL.
TEST_F(Win32FilesTest, ADeviceWithNothingBehindItIsNotReady) {
  auto bytes = [](const char* name) { return reinterpret_cast<const uint8_t*>(name); };
  auto length = [](const char* name) { return static_cast<int>(std::strlen(name)); };
  for (const char* device : {"PRN", "LPT1", "COM9", "lpt9:", "prn:"}) {
    SCOPED_TRACE(device);
    EXPECT_EQ(files_.Create(bytes(device), length(device), NameEncoding::kCodePage437, {}).error, 152);
    EXPECT_EQ(files_.OpenForReading(bytes(device), length(device), NameEncoding::kCodePage437).error, 152);
  }
  for (const char* null_device : {"NUL:", "nul:", "NUL"}) {
    SCOPED_TRACE(null_device);
    IoResult target = files_.Create(bytes(null_device), length(null_device), NameEncoding::kCodePage437, {});
    ASSERT_EQ(target.error, 0);
    EXPECT_EQ(files_.Write(target.value, bytes("vertex 1\r\n"), 10).value, 10);
    EXPECT_EQ(files_.Close(target.value, true), 0);
    IoResult source = files_.OpenForReading(bytes(null_device), length(null_device), NameEncoding::kCodePage437);
    ASSERT_EQ(source.error, 0);
    uint8_t buffer[4];
    EXPECT_EQ(files_.Read(source.value, buffer, sizeof buffer).value, 0);
    files_.Close(source.value, true);
  }
  EXPECT_EQ(Create("ziel.b3d:").error, 3) << "a colon after any other name is still a stream";
  EXPECT_EQ(Content("ziel.b3d"), "<missing>");
}

// A name is read in the encoding it was bound with, wherever its bytes
// lie: typed in the dialogue, code page 437; from the command line, UTF-8,
// the arguments' own bytes and a name put together elsewhere alike.
TEST_F(Win32FilesTest, ANameIsReadInTheEncodingItCarries) {
  IoResult typed = Create("B\x84ume.b3d", NameEncoding::kCodePage437);
  ASSERT_EQ(typed.error, 0);
  files_.Close(typed.value, true);
  EXPECT_NE(Content(Wide(dir_) + L"B\u00e4ume.b3d"), "<missing>");
  EXPECT_EQ(Open("B\xc3\xa4ume.b3d", NameEncoding::kCodePage437).error, 2) << "UTF-8 read as typed";
  EXPECT_EQ(Open("B\x84ume.b3d", NameEncoding::kUtf8).error, 3) << "typed bytes are no UTF-8";
  IoResult built = Open("B\xc3\xa4ume.b3d", NameEncoding::kUtf8);
  EXPECT_EQ(built.error, 0) << "UTF-8 outside the arguments";
  if (built.error == 0) files_.Close(built.value, true);
  std::wstring wide_path = Wide(dir_) + L"B\u00e4ume.b3d";
  const wchar_t* const command_line[] = {L"b3d-mirror", wide_path.c_str(), L"ziel"};
  const char* const* arguments = Utf8Arguments(3, command_line);
  const auto* name = reinterpret_cast<const uint8_t*>(arguments[1]);
  IoResult argument =
      files_.OpenForReading(name, static_cast<int>(std::strlen(arguments[1])), NameEncoding::kUtf8);
  EXPECT_EQ(argument.error, 0);
  if (argument.error == 0) files_.Close(argument.value, true);
}

TEST_F(Win32FilesTest, DevicesAndDiskFilesAreTold) {
  IoResult null_device = files_.Create(reinterpret_cast<const uint8_t*>("NUL"), 3, NameEncoding::kCodePage437, {});
  ASSERT_EQ(null_device.error, 0);
  FileIdentity device = IdentityOf(null_device.value);
  EXPECT_TRUE(device.character_device);
  EXPECT_FALSE(device.regular);
  files_.Close(null_device.value, true);
  IoResult disk = Create("datei.b3d");
  ASSERT_EQ(disk.error, 0);
  FileIdentity file = IdentityOf(disk.value);
  EXPECT_TRUE(file.regular);
  EXPECT_FALSE(file.character_device);
  files_.Close(disk.value, true);
}

TEST_F(Win32FilesTest, HandlesRunOutWithFour) {
  Put("quelle.b3d", "");
  int opened[Win32Files::kSlots];
  int count = 0;
  // Opens the same file until it is refused, so readers must not shut each other out. The refusal
  // has to be 4, too many open files, and the check against kSlots keeps the array from
  // overflowing should it never come.
  for (;;) {
    IoResult result = Open("quelle.b3d");
    if (result.error != 0) {
      EXPECT_EQ(result.error, 4);
      break;
    }
    ASSERT_LT(count, Win32Files::kSlots);
    opened[count++] = result.value;
  }
  EXPECT_GE(count, 2) << "a source and a target";
  for (int i = 0; i < count; ++i) EXPECT_EQ(files_.Close(opened[i], true), 0);
  // Shows that closing gives a slot back: with the slots still taken this would be refused with 4
  // again.
  IoResult again = Open("quelle.b3d");
  EXPECT_EQ(again.error, 0) << "closed slots are free again";
  files_.Close(again.value, true);
}

}  // namespace
}  // namespace b3d::host
