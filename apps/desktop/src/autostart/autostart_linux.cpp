/*
 * Keeps launch at login for Linux builds as one desktop entry file. The entry path is derived anew
 * on each call from the user configuration folder. Turning on escapes the executable path into an
 * Exec value and writes the entry beside its place before renaming it over. Reading only tests
 * whether the entry exists, and turning off removes it.
 */
#ifndef _WIN32

#include "autostart/autostart_linux.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "config.h"

namespace tovra::runkey {

namespace fs = std::filesystem;

namespace {

// Gives "path: message", the form in which every filesystem error here is reported.
std::string systemError(const fs::path& path, const std::error_code& ec) {
  return path.string() + ": " + ec.message();
}

std::string errnoText(int code) { return std::strerror(code); }

}  // namespace

std::expected<std::string, std::string> xdgEntryPath() {
  auto base = userConfigDir();
  if (!base) return std::unexpected(base.error());
  return (fs::path(*base) / "autostart" / "tovra.desktop").string();
}

// For example, /opt/x$y is first quoted as "/opt/x\$y", and the second pass makes it "/opt/x\\$y";
// 50% becomes 50%%. Tab, newline and DEL are refused outright.
std::expected<std::string, std::string> desktopExecValue(const std::string& path) {
  // A line break would end the Exec line and start another key.
  for (char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return std::unexpected("executable path holds a control character");
    }
  }
  // Inside a quoted argument ", `, $ and \ take a backslash, and % is doubled for field codes;
  // then the string escaping of the file doubles every backslash once more.
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

std::expected<std::string, std::string> linuxExecutablePath() {
  std::error_code ec;
  const fs::path self = "/proc/self/exe";
  fs::path path = fs::read_symlink(self, ec);
  if (ec) return std::unexpected(systemError(self, ec));
  // The link target of /proc/self/exe is refused unless it is absolute.
  if (!path.is_absolute()) return std::unexpected("executable path is not absolute");
  return path.string();
}

XdgRunKey::XdgRunKey(ExecutablePath executablePath) : executablePath_(std::move(executablePath)) {}

std::expected<bool, std::string> XdgRunKey::autostartEnabled() {
  auto entry = xdgEntryPath();
  if (!entry) return std::unexpected(entry.error());
  std::error_code ec;
  // symlink_status does not follow a link, so an entry that is a dangling link still counts as on.
  // A missing file, or a non-folder in the path, leaves status "not found" without an error, which
  // reads as off.
  auto status = fs::symlink_status(*entry, ec);
  if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
    return std::unexpected(systemError(*entry, ec));
  }
  return fs::exists(status);
}

std::expected<void, std::string> XdgRunKey::setAutostart(bool on) {
  auto entry = xdgEntryPath();
  if (!entry) return std::unexpected(entry.error());
  std::error_code ec;
  if (!on) {
    fs::remove(*entry, ec);  // false without an error when there was none
    if (ec) return std::unexpected(systemError(*entry, ec));
    return {};
  }

  // The executable path is looked up only when turning on.
  auto path = executablePath_();
  if (!path) return std::unexpected(path.error());
  auto exec = desktopExecValue(*path);
  if (!exec) return std::unexpected(exec.error());
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Tovra\n"
      "Exec=" +
      *exec +
      "\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n";

  fs::path target(*entry);
  // This succeeds when the folder already exists.
  fs::create_directories(target.parent_path(), ec);
  if (ec) return std::unexpected(systemError(target.parent_path(), ec));
  // Write beside the entry and rename over it, so a session never reads half an entry.
  fs::path temp = target;
  // The temporary file is tovra.desktop.tmp in the same folder, so the rename stays within one
  // filesystem.
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return std::unexpected(temp.string() + ": " + errnoText(errno));
    out << text;
    out.flush();
    if (!out) {
      // errno is taken before close and remove can overwrite it.
      int code = errno;
      out.close();
      fs::remove(temp, ec);
      return std::unexpected(temp.string() + ": " + errnoText(code));
    }
  }
  // rename replaces an entry that is already there. On failure the temporary file is removed with
  // its own error ignored, so the error reported is the rename's.
  fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return std::unexpected(systemError(target, ec));
  }
  return {};
}

}  // namespace tovra::runkey

#endif  // !_WIN32
