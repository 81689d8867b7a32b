/*
 * Implements the shared text helpers over string_view. Trimming and white-space tests walk UTF-8
 * bytes through spaceAt, and case folding stays ASCII. Comma lists go through forEachListItem,
 * while token and escape checks use a byte table and the hex helpers. The trim functions return
 * views into the caller's text, so that text must outlive the result.
 */
#include "http/text.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tovra::http {

namespace {

// Length of the Unicode white space character starting s[i], or 0.
std::size_t spaceAt(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) -> unsigned {
    // Positions past the end read as 0x100, which matches no byte, so a sequence cut off at the
    // end of s is never taken for white space.
    return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0x100;
  };
  const unsigned b0 = byte(0);
  // The range '\t'..'\r' is 0x09..0x0D, which covers \t \n \v \f and \r in one test.
  if (b0 == ' ' || (b0 >= '\t' && b0 <= '\r')) return 1;
  if (b0 == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) return 2;
  if (b0 == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) return 3;  // U+1680
  if (b0 == 0xE2 && byte(1) == 0x80) {
    const unsigned b2 = byte(2);
    // U+2000..U+200A, U+2028, U+2029, U+202F
    if ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF) return 3;
  }
  if (b0 == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) return 3;  // U+205F
  if (b0 == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) return 3;  // U+3000
  if (b0 == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) return 3;  // U+FEFF
  return 0;
}

// Length of the Unicode white space character that ends s, or 0.
std::size_t spaceBefore(std::string_view s) {
  // Tries suffixes of 1, 2 and 3 bytes, and a match needs spaceAt to read exactly that length: for
  // "a\xC2\xA0" the lone 0xA0 gives 0 at len 1, while len 2 reads a 2-byte space.
  for (std::size_t len = 1; len <= 3 && len <= s.size(); ++len) {
    if (spaceAt(s, s.size() - len) == len) return len;
  }
  return 0;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string_view trimSpace(std::string_view s) {
  while (std::size_t n = spaceAt(s, 0)) s.remove_prefix(n);
  while (std::size_t n = spaceBefore(s)) s.remove_suffix(n);
  return s;
}

bool containsSpace(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (spaceAt(s, i)) return true;
  }
  return false;
}

std::string_view trimTrailingSlashes(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return s;
}

bool startsWithFold(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equalFold(s.substr(0, prefix.size()), prefix);
}

std::string toLower(std::string_view s) {
  std::string out(s);
  std::ranges::transform(out, out.begin(), lower);
  return out;
}

bool listHasToken(std::string_view list, std::string_view token) {
  // Empty items are never passed to the callback, so an empty token could never match.
  if (token.empty()) return false;
  bool found = false;
  forEachListItem(list, [&](std::string_view item) {
    // The lambda stops on the first match, so found ends true only when some item equals token:
    // "gzip, br" with token "BR" matches on the second item.
    found = equalFold(item, token);
    return !found;
  });
  return found;
}

namespace {
// Looked up for every byte of every field name that crosses the proxy or leaves the listener.
constexpr std::array<bool, 256> kTokenChars = [] {
  // Built at compile time from ASCII letters and digits plus the listed punctuation; every other
  // byte stays false.
  std::array<bool, 256> table{};
  for (std::size_t c = 0; c < table.size(); ++c)
    table[c] = isAsciiAlnum(static_cast<unsigned char>(c));
  for (char c : std::string_view("!#$%&'*+-.^_`|~")) table[static_cast<unsigned char>(c)] = true;
  return table;
}();
}  // namespace

bool isTokenChar(unsigned char c) { return kTokenChars[c]; }

bool isToken(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) { return isTokenChar(c); });
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool validEscapeAt(std::string_view s, std::size_t i) {
  // i + 2 < size makes sure both digits exist; "%4" at the end has i + 2 == size and fails.
  return i + 2 < s.size() && s[i] == '%' && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0;
}

void appendEscaped(std::string& out, unsigned char c) {
  static constexpr char digits[] = "0123456789ABCDEF";
  out += '%';
  // High nibble first, then low: byte 0x2F gives "%2F".
  out += digits[c >> 4];
  out += digits[c & 15];
}

}  // namespace tovra::http
