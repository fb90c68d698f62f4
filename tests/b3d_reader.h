#pragma once

// A small, strict b3d reader, as the programs that load these objects read
// them: a line ends at CR LF, CR or LF; a comment runs from ';' to the end of
// the line; the command word (compared without case) runs up to the first
// blank, and its arguments are the comma-separated pieces after it, each
// trimmed, with empty ones at the end dropped. Numbers are read strictly:
// a piece is a number only when all of it is one.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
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

}  // namespace b3d::testing
