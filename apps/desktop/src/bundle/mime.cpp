/*
 * Picks a Content-Type for a served file. It goes first by the lower-cased extension of the name's
 * last segment. When that finds nothing, it sniffs up to 512 bytes of the content for markup, a
 * few file signatures, and control bytes that mark binary data.
 */
#include "bundle/mime.h"

#include <algorithm>
#include <array>
#include <utility>

#include "http/text.h"

namespace tovra::bundle {

namespace {

// The table is searched linearly, so entry order does not matter, but the declared size of 31 must
// match the number of entries.
constexpr std::array<std::pair<std::string_view, std::string_view>, 31> kByExtension{{
    {".avif", "image/avif"},
    {".css", "text/css; charset=utf-8"},
    {".csv", "text/csv; charset=utf-8"},
    {".gif", "image/gif"},
    {".htm", "text/html; charset=utf-8"},
    {".html", "text/html; charset=utf-8"},
    {".ico", "image/vnd.microsoft.icon"},
    {".jpeg", "image/jpeg"},
    {".jpg", "image/jpeg"},
    {".js", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".md", "text/markdown; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".mp3", "audio/mpeg"},
    {".mp4", "video/mp4"},
    {".otf", "font/otf"},
    {".pdf", "application/pdf"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".wav", "audio/wav"},
    {".webm", "video/webm"},
    {".webmanifest", "application/manifest+json"},
    {".webp", "image/webp"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".xml", "text/xml; charset=utf-8"},
    {".zip", "application/zip"},
}};

std::string_view sniff(std::string_view bytes) {
  bytes = bytes.substr(0, 512);
  std::string_view text = bytes;
  // Leading whitespace is skipped only for the HTML tests; the signatures below must start at byte
  // 0.
  while (!text.empty() &&
         std::string_view(" \t\n\f\r").find(text.front()) != std::string_view::npos) {
    text.remove_prefix(1);
  }
  // 14 characters is the length of the longest tag, "<!doctype html".
  const std::string head = http::toLower(text.substr(0, 14));
  for (std::string_view tag : {"<!doctype html", "<html", "<head", "<body", "<script"}) {
    if (head.starts_with(tag)) return "text/html; charset=utf-8";
  }
  if (bytes.starts_with("%PDF-")) return "application/pdf";
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return "image/gif";
  if (bytes.starts_with("\xff\xd8\xff")) return "image/jpeg";
  if (bytes.starts_with("wOF2")) return "font/woff2";
  if (bytes.starts_with("wOFF")) return "font/woff";
  const bool binary = std::any_of(bytes.begin(), bytes.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    // Tab, newline, form feed, carriage return and escape are allowed in text; any other control
    // byte marks the data as binary.
    return c <= 0x08 || c == 0x0b || (c >= 0x0e && c <= 0x1a) || (c >= 0x1c && c <= 0x1f);
  });
  return binary ? "application/octet-stream" : "text/plain; charset=utf-8";
}

}  // namespace

std::string contentType(std::string_view name, std::string_view bytes) {
  std::size_t slash = name.rfind('/');
  std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  // Only the last dot counts: "a.tar.gz" is looked up as ".gz", and "Logo.PNG" matches ".png".
  if (std::size_t dot = base.rfind('.'); dot != std::string_view::npos) {
    const std::string ext = http::toLower(base.substr(dot));
    for (const auto& [e, type] : kByExtension) {
      if (e == ext) return std::string(type);
    }
  }
  // A name with no dot, or with an extension the table lacks, falls back to the bytes.
  return std::string(sniff(bytes));
}

}  // namespace tovra::bundle
