// Small text helpers shared by every room of the shell: trimming, ASCII case, comma lists and
// percent escapes. One home, so that each rule is written once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovra::http {

// Drops blanks and tabs at both ends (HTTP's optional white space around header list items).
std::string_view trimBlanks(std::string_view s);

// Drops Unicode white space at both ends of UTF-8 text: the ASCII controls \t \n \v \f \r, the
// blank, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 and the
// byte order mark U+FEFF (what a pasted address may carry around it).
std::string_view trimSpace(std::string_view s);

// Whether the text holds any of those white space characters.
bool containsSpace(std::string_view s);

// Drops every trailing '/'.
std::string_view trimTrailingSlashes(std::string_view s);

// ASCII case-insensitive equality, as header names, schemes and tokens compare. Inline: a header
// lookup calls it for every field it passes.
inline bool equalFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Bytes that differ are equal only as the two cases of one ASCII letter.
    const char folded = static_cast<char>(a[i] | 0x20);
    if (a[i] != b[i] && (folded != static_cast<char>(b[i] | 0x20) || folded < 'a' || folded > 'z'))
      return false;
  }
  return true;
}
// ASCII case-insensitive prefix test.
bool startsWithFold(std::string_view s, std::string_view prefix);
// ASCII lower case.
std::string toLower(std::string_view s);

// Calls fn for each element of a comma-separated list, blanks around it trimmed; empty elements
// are skipped. fn returns false to stop early. A template: the proxy walks lists for every field
// of every answer.
template <typename Fn>
void forEachListItem(std::string_view list, Fn&& fn) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view item = trimBlanks(list.substr(0, comma));
    if (!item.empty() && !fn(item)) return;
    if (comma == std::string_view::npos) return;
    list.remove_prefix(comma + 1);
  }
}
// Whether a comma-separated list names token (ASCII case-insensitive).
bool listHasToken(std::string_view list, std::string_view token);

// ASCII only, whatever the process locale (the window's GTK sets the user's): a byte above 0x7f
// is never a letter here.
constexpr bool isAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Whether c may stand in an HTTP token (a method or a field name).
bool isTokenChar(unsigned char c);
// Whether s is an HTTP token: not empty, token characters only.
bool isToken(std::string_view s);

// The value of a hex digit, or -1.
int hexValue(char c);
// Whether s[i] == '%' starts a complete escape of two hex digits.
bool validEscapeAt(std::string_view s, std::size_t i);
// Appends "%XY" for the byte c (upper-case hex digits).
void appendEscaped(std::string& out, unsigned char c);

}  // namespace tovra::http
