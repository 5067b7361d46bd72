/*
 * Parses a filter text in one left-to-right pass into a list of comparisons, then tests that list
 * against a room's properties. Parse builds a short-lived Parser whose Run repeats key, operator,
 * value until the text ends, with every step moving the shared position pos_. The first step that
 * fails stops the parse, and its message reaches the caller through the error string. Matches
 * needs no parser, so one parsed filter can be tested against many rooms.
 */
#include "platform/net/multiplayer_filter.h"

#include <cctype>
#include <limits>

namespace ht::mp {

namespace {

// Holds references to the caller's text and error string, so it must not outlive either. Parse
// uses it as a temporary within one statement.
class Parser {
 public:
  Parser(const std::string& text, std::string& error) : s_(text), error_(error) {}

  std::optional<LobbyFilter> Run() {
    LobbyFilter f;
    SkipBlanks();
    if (pos_ == s_.size()) return f;  // an empty filter matches every room
    for (;;) {
      LobbyFilter::Comparison c;
      // The order matters beyond the grammar: Value reads c.op to refuse quoted texts after an
      // ordering operator.
      if (!Key(c.key) || !Operator(c.op) || !Value(c)) return std::nullopt;
      f.all.push_back(std::move(c));
      SkipBlanks();
      if (pos_ == s_.size()) return f;
      if (!Keyword("and")) return Fail("expected AND");
    }
  }

 private:
  std::optional<LobbyFilter> Fail(const std::string& what) {
    error_ = what + " at offset " + std::to_string(pos_);
    return std::nullopt;
  }
  bool FailB(const std::string& what) {
    Fail(what);
    return false;
  }
  void SkipBlanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  static bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

  // The word must be passed in lower case, since only the input is lowered. On a mismatch just the
  // blanks are consumed, so the error offset points at the offending word.
  bool Keyword(const char* word) {
    SkipBlanks();
    size_t i = 0;
    while (word[i] != '\0') {
      if (pos_ + i >= s_.size() || std::tolower(static_cast<unsigned char>(s_[pos_ + i])) != word[i])
        return false;
      ++i;
    }
    // The keyword must end here: "android" is not read as "and" followed by a key.
    if (pos_ + i < s_.size() && IsWordChar(s_[pos_ + i])) return false;
    pos_ += i;
    return true;
  }
  bool Key(std::string& out) {
    SkipBlanks();
    if (pos_ >= s_.size() || !std::isalpha(static_cast<unsigned char>(s_[pos_])))
      return FailB("expected a property name");
    const size_t start = pos_;
    while (pos_ < s_.size() && IsWordChar(s_[pos_])) ++pos_;
    out = s_.substr(start, pos_ - start);
    // A key spelled like the keyword is refused in any case, which makes "C1 = 3 and and C2 = 1"
    // an error.
    if (out.size() == 3 && std::tolower(static_cast<unsigned char>(out[0])) == 'a' &&
        std::tolower(static_cast<unsigned char>(out[1])) == 'n' &&
        std::tolower(static_cast<unsigned char>(out[2])) == 'd')
      return FailB("expected a property name");
    return true;
  }
  bool Operator(LobbyFilter::Op& op) {
    SkipBlanks();
    if (pos_ >= s_.size()) return FailB("expected an operator");
    const char c = s_[pos_];
    const char next = pos_ + 1 < s_.size() ? s_[pos_ + 1] : '\0';
    if (c == '=') op = LobbyFilter::Op::Equal, pos_ += 1;
    else if (c == '<' && next == '=') op = LobbyFilter::Op::LessOrEqual, pos_ += 2;
    else if (c == '<' && next != '>') op = LobbyFilter::Op::Less, pos_ += 1;
    else if (c == '>' && next == '=') op = LobbyFilter::Op::GreaterOrEqual, pos_ += 2;
    else return FailB("expected one of = < <= >=");
    return true;
  }
  bool Value(LobbyFilter::Comparison& c) {
    SkipBlanks();
    if (pos_ >= s_.size()) return FailB("expected a value");
    if (s_[pos_] == '\'') {
      ++pos_;
      std::string text;
      for (;;) {
        if (pos_ >= s_.size()) return FailB("unterminated text");
        if (s_[pos_] == '\'') {
          // A doubled quote adds one quote and the text goes on; a single one ends it.
          if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
            text += '\'';
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        text += s_[pos_++];
      }
      if (c.op != LobbyFilter::Op::Equal) return FailB("texts compare only with =");
      c.isText = true;
      c.text = std::move(text);
      return true;
    }
    bool negative = false;
    if (s_[pos_] == '-') negative = true, ++pos_;
    if (pos_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[pos_])))
      return FailB("expected a number or a quoted text");
    int64_t n = 0;
    while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
      n = n * 10 + (s_[pos_++] - '0');
      // The bound is one above the int32 maximum so that -2147483648 can pass. Checking after each
      // digit also keeps n far from overflowing 64 bits.
      if (n > int64_t(std::numeric_limits<int32_t>::max()) + 1) return FailB("number out of range");
    }
    if (pos_ < s_.size() && IsWordChar(s_[pos_])) return FailB("expected a number");
    n = negative ? -n : n;
    // Only a positive 2147483648 is caught here; its negative is a valid int32.
    if (n > std::numeric_limits<int32_t>::max()) return FailB("number out of range");
    c.number = n;
    return true;
  }

  const std::string& s_;
  std::string& error_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<LobbyFilter> LobbyFilter::Parse(const std::string& text, std::string& error) {
  return Parser(text, error).Run();
}

bool LobbyFilter::Matches(const Properties& lobby) const {
  for (const auto& c : all) {
    auto it = lobby.find(c.key);
    if (it == lobby.end()) return false;
    if (c.isText) {
      const auto* s = std::get_if<std::string>(&it->second.value);
      if (s == nullptr || *s != c.text) return false;
      continue;
    }
    int64_t v = 0;
    // A text property never converts, so C1 holding "12" fails "C1 = 12".
    if (!it->second.AsInteger(v)) return false;
    switch (c.op) {
      case Op::Equal: if (!(v == c.number)) return false; break;
      case Op::Less: if (!(v < c.number)) return false; break;
      case Op::LessOrEqual: if (!(v <= c.number)) return false; break;
      case Op::GreaterOrEqual: if (!(v >= c.number)) return false; break;
    }
  }
  return true;
}

}  // namespace ht::mp
