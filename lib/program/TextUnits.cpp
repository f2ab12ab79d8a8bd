//===- TextUnits.cpp - a module's text cut into its top-level units -------===//

#include "TextUnits.h"

#include "llvm/ADT/StringExtras.h"

#include <array>

using namespace vorlu::mavotest::program::detail;

namespace {

/// Walks the text keeping count of lines.
class Scanner {
public:
  explicit Scanner(llvm::StringRef text) : text(text) {}

  bool atEnd() const { return pos == text.size(); }
  char peek() const { return atEnd() ? '\0' : text[pos]; }
  size_t position() const { return pos; }
  unsigned line() const { return lineNumber; }
  size_t lineStart() const { return lineBegin; }

  void advance() {
    if (text[pos] == '\n') {
      ++lineNumber;
      lineBegin = pos + 1;
    }
    ++pos;
  }

  /// Skips a `//` comment up to the line break that ends it. As for MLIR's
  /// lexer, a carriage return ends a comment too: what follows it on the
  /// line is text that is parsed.
  void skipLineComment() {
    while (!atEnd() && text[pos] != '\n' && text[pos] != '\r')
      ++pos;
  }

  /// Moves to the next character that may matter to a unit's extent: a
  /// line break, bracket, quote or slash. Most of a program is none of
  /// these, and this is all the splitter does for most of it.
  void skipToSpecial() {
    static const std::array<bool, 256> special = [] {
      std::array<bool, 256> table{};
      for (char c : llvm::StringRef("\n\"/{}()[]"))
        table[static_cast<unsigned char>(c)] = true;
      return table;
    }();
    const char *at = text.data() + pos;
    const char *end = text.data() + text.size();
    while (at != end && !special[static_cast<unsigned char>(*at)])
      ++at;
    pos = at - text.data();
  }

  bool atLineComment() const {
    return pos + 1 < text.size() && text[pos] == '/' && text[pos + 1] == '/';
  }

  /// Skips blanks, line breaks and `//` comments: only what MLIR's lexer
  /// skips, since the text between units is not parsed. Any other character
  /// (a form feed, say) starts a unit or makes the module one to read whole.
  void skipSpace() {
    while (!atEnd()) {
      if (atLineComment())
        skipLineComment();
      else if (isLexerSpace(text[pos]))
        advance();
      else
        return;
    }
  }

  static bool isLexerSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
  }

  /// The next character after blanks, line breaks and comments, without
  /// moving.
  char peekPastSpace() const {
    Scanner ahead = *this;
    ahead.skipSpace();
    return ahead.peek();
  }

  bool consume(llvm::StringRef word) {
    if (!text.substr(pos).starts_with(word))
      return false;
    pos += word.size();
    return true;
  }

  /// Skips a string literal, from its opening quote; false when it does not
  /// end on its line.
  bool skipString() {
    ++pos;
    while (!atEnd() && text[pos] != '"') {
      if (text[pos] == '\n')
        return false;
      // An escape takes the next character with it, if the text has one.
      pos += text[pos] == '\\' && pos + 1 < text.size() ? 2 : 1;
    }
    if (atEnd())
      return false;
    ++pos;
    return true;
  }

private:
  llvm::StringRef text;
  size_t pos = 0;
  unsigned lineNumber = 1;
  size_t lineBegin = 0;
};

bool startsOperationName(char c) { return llvm::isAlpha(c); }

} // namespace

std::optional<std::vector<TextUnit>>
vorlu::mavotest::program::detail::splitModuleText(llvm::StringRef text) {
  Scanner scanner(text);
  scanner.skipSpace();
  if (!scanner.consume("module"))
    return std::nullopt;
  scanner.skipSpace();
  if (!scanner.consume("{"))
    return std::nullopt;

  std::vector<TextUnit> units;
  while (true) {
    scanner.skipSpace();
    if (scanner.atEnd())
      return std::nullopt;
    if (scanner.peek() == '}') {
      scanner.advance();
      scanner.skipSpace();
      if (!scanner.atEnd() || units.size() < 2)
        return std::nullopt;
      return units;
    }
    if (!startsOperationName(scanner.peek()))
      return std::nullopt;
    // The module's own line ends before the first unit.
    if (scanner.line() == 1)
      return std::nullopt;

    TextUnit unit;
    unit.begin = scanner.lineStart();
    unit.line = scanner.line();
    unsigned depth = 0;
    bool hasRegion = false;
    while (true) {
      scanner.skipToSpecial();
      if (scanner.atEnd())
        return std::nullopt;
      char c = scanner.peek();
      if (c == '"') {
        if (!scanner.skipString())
          return std::nullopt;
        continue;
      }
      if (scanner.atLineComment()) {
        scanner.skipLineComment();
        continue;
      }
      if (c == '{' || c == '(' || c == '[') {
        hasRegion |= c == '{';
        ++depth;
      } else if (c == '}' || c == ')' || c == ']') {
        // The module closing on a line of the unit's own.
        if (depth == 0)
          return std::nullopt;
        --depth;
      }
      scanner.advance();
      if (c == '\n' && depth == 0 && hasRegion) {
        char next = scanner.peekPastSpace();
        if (next == '}' || startsOperationName(next))
          break;
      }
    }
    unit.end = scanner.position();
    units.push_back(unit);
  }
}
