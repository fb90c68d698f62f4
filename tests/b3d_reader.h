#pragma once

// A small, strict reader of objects in both formats, as the programs that
// load them read them: a UTF-8 byte-order mark at the start is skipped; a
// line ends at CR LF, CR or LF; a comment runs from ';' to the end of the
// line; blanks before the command are skipped. In a b3d line the command
// word runs up to the first blank and its arguments are the comma-separated
// pieces after it; a CSV line is split at its commas, the first piece being
// the command. Words are compared without case and in either format's
// spelling (AddVertex is Vertex, CreateMeshBuilder is [MeshBuilder]);
// arguments are trimmed, empty ones at the end dropped. Numbers are read
// strictly: a piece is a number only when all of it is one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace b3d::testing {

struct B3dCommand {
  int line = 0;           // 1-based line number in the text
  std::string word;       // in lower case
  std::vector<std::string> arguments;
};

inline bool IsB3dBlank(char c) { return c == ' ' || c == '\t'; }

inline std::string TrimBlanks(const std::string& s) {
  size_t first = 0, last = s.size();
  while (first < last && IsB3dBlank(s[first])) ++first;
  while (last > first && IsB3dBlank(s[last - 1])) --last;
  return s.substr(first, last - first);
}

/// The lines of `text` without their line ends.
inline std::vector<std::string> SplitB3dLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

/// The two spellings of an object.
enum class Spelling { kB3d, kCsv };

inline std::string LowerCase(std::string word) {
  std::transform(word.begin(), word.end(), word.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return word;
}

/// A command word as both formats know it, in b3d's spelling.
inline std::string CommonWord(const std::string& lower_case) {
  static const std::map<std::string, std::string> kCsvWords = {
      {"createmeshbuilder", "[meshbuilder]"}, {"addvertex", "vertex"}, {"addface", "face"},
      {"addface2", "face2"}, {"setcolor", "color"}, {"settexturecoordinates", "coordinates"},
      {"loadtexture", "load"}, {"setemissivecolor", "emissivecolor"},
      {"setdecaltransparentcolor", "transparentcolor"}};
  auto found = kCsvWords.find(lower_case);
  return found != kCsvWords.end() ? found->second : lower_case;
}

/// The comma-separated pieces of `rest`, each trimmed, empty ones at the
/// end dropped.
inline std::vector<std::string> SplitArguments(const std::string& rest) {
  std::vector<std::string> arguments;
  size_t start = 0;
  for (;;) {
    size_t comma = rest.find(',', start);
    arguments.push_back(TrimBlanks(rest.substr(start, comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  while (!arguments.empty() && arguments.back().empty()) arguments.pop_back();
  return arguments;
}

/// Every line that holds a command, in order; blank and comment lines give
/// none.
inline std::vector<B3dCommand> ReadObject(const std::string& text, Spelling spelling) {
  std::vector<B3dCommand> commands;
  const std::string kByteOrderMark = "\xEF\xBB\xBF";
  bool marked = text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0;
  std::vector<std::string> lines = SplitB3dLines(marked ? text.substr(kByteOrderMark.size()) : text);
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string line = TrimBlanks(lines[n].substr(0, lines[n].find(';')));
    if (line.empty()) continue;
    B3dCommand command;
    command.line = static_cast<int>(n + 1);
    size_t end = spelling == Spelling::kB3d ? line.find_first_of(" \t") : line.find(',');
    if (end == std::string::npos) end = line.size();
    command.word = CommonWord(LowerCase(TrimBlanks(line.substr(0, end))));
    if (end < line.size()) command.arguments = SplitArguments(line.substr(end + 1));
    commands.push_back(command);
  }
  return commands;
}

inline std::vector<B3dCommand> ReadB3d(const std::string& text) { return ReadObject(text, Spelling::kB3d); }

/// The number that the whole of `piece` is: an optional sign, digits, an
/// optional fraction and exponent.
inline std::optional<double> StrictNumber(const std::string& piece) {
  std::string digits = piece;
  if (!digits.empty() && digits[0] == '+') digits.erase(0, 1);
  if (digits.empty() || digits[0] == '+' || digits[0] == ' ') return std::nullopt;
  double value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (digits.find_first_of("nNiI") != std::string::npos) return std::nullopt;  // nan, inf
  return value;
}

/// A vertex index: decimal digits only.
inline std::optional<long> StrictIndex(const std::string& piece) {
  if (piece.empty() || piece.size() > 9) return std::nullopt;
  for (char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::stol(piece);
}

// What a mirror at x = 0 must make of an object, as this reader sees it.

// The arguments (counted from 0) that change sign in a mirror at x = 0.
inline const std::map<std::string, std::set<size_t>> kNegated = {
    {"vertex", {0, 3}},      {"translate", {0}}, {"translateall", {0}}, {"rotate", {1, 2}},
    {"rotateall", {1, 2}},   {"shear", {0, 3}},  {"shearall", {0, 3}},
};

inline ::testing::AssertionResult SameArgument(const B3dCommand& from, const B3dCommand& to, size_t i) {
  const std::string& a = from.arguments[i];
  const std::string& b = to.arguments[i];
  auto negated = kNegated.find(from.word);
  if (negated == kNegated.end() || negated->second.count(i) == 0 || a.empty()) {
    if (a == b) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "argument " << i + 1 << " «" << a << "» became «" << b << "»";
  }
  auto x = StrictNumber(a), y = StrictNumber(b);
  if (!x) return ::testing::AssertionFailure() << "source argument «" << a << "» is no number";
  if (!y) return ::testing::AssertionFailure() << "argument " << i + 1 << " «" << a << "» became «" << b << "», no number";
  if (*y == -*x) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "argument " << i + 1 << " «" << a << "» became «" << b << "»";
}

/// A face's corners as the reader takes them: a blank index is vertex 0.
inline std::vector<std::string> Corners(const B3dCommand& face) {
  std::vector<std::string> corners = face.arguments;
  for (std::string& corner : corners) {
    if (corner.empty()) corner = "0";
  }
  return corners;
}

// The same cycle of corners the other way round, from whichever corner on.
inline ::testing::AssertionResult ReversedFace(const B3dCommand& from, const B3dCommand& to) {
  std::vector<std::string> reversed = Corners(from), corners = Corners(to);
  std::reverse(reversed.begin(), reversed.end());
  for (const std::string& index : corners) {
    if (!StrictIndex(index)) return ::testing::AssertionFailure() << "index «" << index << "» in the target";
  }
  for (size_t turn = 0; turn < std::max<size_t>(reversed.size(), 1); ++turn) {
    if (corners == reversed) return ::testing::AssertionSuccess();
    std::rotate(reversed.begin(), reversed.begin() + 1, reversed.end());
  }
  return ::testing::AssertionFailure() << "the face list is not reversed";
}

/// The commands without the turns the mirror adds: a Rotate 0,1,0,A right
/// after a Cylinder of an odd number n of sides that is the first geometry
/// of its mesh builder, A being 180/n. Whether the turn makes the mirror
/// image is for a mesh built from the lines (mesh_builder.h) to tell.
inline std::vector<B3dCommand> WithoutAddedTurns(std::vector<B3dCommand> commands) {
  bool made_vertices = false;
  for (size_t n = 0; n < commands.size(); ++n) {
    const B3dCommand& c = commands[n];
    if (c.word == "[meshbuilder]") made_vertices = false;
    if (c.word == "vertex" || c.word == "cube") made_vertices = true;
    if (c.word != "cylinder") continue;
    auto sides = c.arguments.empty() ? std::nullopt : StrictNumber(c.arguments[0]);
    bool turned = !made_vertices && sides && *sides > 0 && static_cast<long>(*sides) % 2 == 1;
    made_vertices = true;
    if (!turned || n + 1 == commands.size()) continue;
    const B3dCommand& next = commands[n + 1];
    auto angle = next.arguments.size() == 4 ? StrictNumber(next.arguments[3]) : std::nullopt;
    if (next.word == "rotate" && next.arguments[0] == "0" && next.arguments[1] == "1" &&
        next.arguments[2] == "0" && angle && std::abs(*angle - 180 / *sides) < 1e-6) {
      commands.erase(commands.begin() + static_cast<long>(n) + 1);
    }
  }
  return commands;
}

/// The target is the source mirrored at x = 0, as a reader sees both, and
/// every target line ends in CR LF.
inline ::testing::AssertionResult IsMirrorImage(const std::string& source, const std::string& target,
                                                Spelling spelling = Spelling::kB3d) {
  for (size_t i = 0; i < target.size(); ++i) {
    bool cr_lf = target[i] == '\r' && i + 1 < target.size() && target[i + 1] == '\n';
    if (cr_lf) ++i;
    else if (target[i] == '\r' || target[i] == '\n') return ::testing::AssertionFailure() << "a line end other than CR LF";
  }
  std::vector<B3dCommand> from = ReadObject(source, spelling);
  std::vector<B3dCommand> to = WithoutAddedTurns(ReadObject(target, spelling));
  if (from.size() != to.size()) {
    return ::testing::AssertionFailure() << from.size() << " commands became " << to.size();
  }
  for (size_t n = 0; n < from.size(); ++n) {
    const B3dCommand& a = from[n];
    const B3dCommand& b = to[n];
    auto where = [&] { return ::testing::AssertionFailure() << "line " << a.line << ": "; };
    if (a.word != b.word) return where() << "«" << a.word << "» became «" << b.word << "»";
    if (a.word == "face" || a.word == "face2") {
      auto reversed = ReversedFace(a, b);
      if (!reversed) return where() << reversed.message();
      continue;
    }
    if (a.arguments.size() != b.arguments.size()) return where() << "the number of arguments changed";
    for (size_t i = 0; i < a.arguments.size(); ++i) {
      auto same = SameArgument(a, b, i);
      if (!same) return where() << same.message();
    }
  }
  return ::testing::AssertionSuccess();
}

/// A valid object: every command known, in a [MeshBuilder], its numbers
/// strict, every face of at least three indices that name vertices of its
/// own mesh, counted from 0.
inline ::testing::AssertionResult IsValidObject(const std::string& text, Spelling spelling = Spelling::kB3d) {
  const std::set<std::string> numbers_only = {
      "vertex", "translate", "translateall", "rotate", "rotateall", "shear", "shearall",
      "scale",  "scaleall",  "mirror",       "mirrorall", "cube",   "cylinder", "color",
      "setcolor", "emissivecolor", "setemissivecolor", "transparentcolor", "settransparentcolor"};
  int vertices = -1;
  for (const B3dCommand& c : ReadObject(text, spelling)) {
    auto where = [&] { return ::testing::AssertionFailure() << "line " << c.line << ": "; };
    if (c.word == "[meshbuilder]") {
      vertices = 0;
      continue;
    }
    if (vertices < 0) return where() << "«" << c.word << "» outside a [MeshBuilder]";
    if (c.word == "vertex") ++vertices;
    if (c.word == "face" || c.word == "face2") {
      if (c.arguments.size() < 3) return where() << "a face of fewer than three corners";
      for (const std::string& a : c.arguments) {
        auto index = StrictIndex(a);
        if (!index || *index >= vertices) return where() << "index «" << a << "»";
      }
    } else if (numbers_only.count(c.word) != 0) {
      for (const std::string& a : c.arguments) {
        if (!a.empty() && !StrictNumber(a)) return where() << "«" << a << "» is no number";
      }
    } else if (c.word != "coordinates" && c.word != "load" && c.word != "loadtexture") {
      return where() << "unknown command «" << c.word << "»";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace b3d::testing
