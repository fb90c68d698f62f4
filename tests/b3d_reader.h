#pragma once

// A small, strict b3d reader, as the programs that load these objects read
// them: a line ends at CR LF, CR or LF; a comment runs from ';' to the end of
// the line; the command word (compared without case) runs up to the first
// blank, and its arguments are the comma-separated pieces after it, each
// trimmed, with empty ones at the end dropped. Numbers are read strictly:
// a piece is a number only when all of it is one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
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

/// Every line that holds a command, in order; blank and comment lines give
/// none.
inline std::vector<B3dCommand> ReadB3d(const std::string& text) {
  std::vector<B3dCommand> commands;
  std::vector<std::string> lines = SplitB3dLines(text);
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string line = lines[n].substr(0, lines[n].find(';'));
    line = TrimBlanks(line);
    if (line.empty()) continue;
    B3dCommand command;
    command.line = static_cast<int>(n + 1);
    size_t blank = 0;
    while (blank < line.size() && !IsB3dBlank(line[blank])) ++blank;
    command.word = line.substr(0, blank);
    std::transform(command.word.begin(), command.word.end(), command.word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (blank < line.size()) {
      std::string rest = line.substr(blank + 1);
      size_t start = 0;
      for (;;) {
        size_t comma = rest.find(',', start);
        command.arguments.push_back(TrimBlanks(rest.substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      while (!command.arguments.empty() && command.arguments.back().empty()) {
        command.arguments.pop_back();
      }
    }
    commands.push_back(command);
  }
  return commands;
}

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

inline ::testing::AssertionResult ReversedFace(const B3dCommand& from, const B3dCommand& to) {
  std::vector<std::string> reversed(from.arguments.rbegin(), from.arguments.rend());
  for (const std::string& index : to.arguments) {
    if (!StrictIndex(index)) return ::testing::AssertionFailure() << "index «" << index << "» in the target";
  }
  if (to.arguments == reversed) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the face list is not reversed";
}

/// The target is the source mirrored at x = 0, as a reader sees both, and
/// every target line ends in CR LF.
inline ::testing::AssertionResult IsMirrorImage(const std::string& source, const std::string& target) {
  for (size_t i = 0; i < target.size(); ++i) {
    bool cr_lf = target[i] == '\r' && i + 1 < target.size() && target[i + 1] == '\n';
    if (cr_lf) ++i;
    else if (target[i] == '\r' || target[i] == '\n') return ::testing::AssertionFailure() << "a line end other than CR LF";
  }
  std::vector<B3dCommand> from = ReadB3d(source), to = ReadB3d(target);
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
inline ::testing::AssertionResult IsValidObject(const std::string& text) {
  const std::set<std::string> numbers_only = {
      "vertex", "translate", "translateall", "rotate", "rotateall", "shear", "shearall",
      "scale",  "scaleall",  "mirror",       "mirrorall", "cube",   "cylinder", "color",
      "setcolor", "emissivecolor", "setemissivecolor", "transparentcolor", "settransparentcolor"};
  int vertices = -1;
  for (const B3dCommand& c : ReadB3d(text)) {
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
