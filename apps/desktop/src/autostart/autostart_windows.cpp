// The Windows registry behind the Run key seam. Strings cross the API as UTF-16 and are UTF-8
// everywhere else; errors carry the system's own message text.
#ifdef _WIN32

#include "autostart/autostart_windows.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <utility>
#include <vector>

namespace tovra::runkey {

namespace {

// The Run key is opened under HKEY_CURRENT_USER, so the choice is per user.
constexpr const wchar_t* runKeyPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// length counts UTF-16 units and need not include a terminator. The first call measures and the
// second fills; zero length or a failed measure gives an empty string.
std::string toUTF8(const wchar_t* text, int length) {
  if (length == 0) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  return out;
}

// Does the same two-call measure and fill in the other direction; empty input, or text the system
// cannot convert, gives an empty string.
std::wstring toUTF16(std::string_view text) {
  if (text.empty()) return {};
  int length = static_cast<int>(text.size());
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (size <= 0) return {};
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), size);
  return out;
}

// The system's text for an error code, without the trailing line break.
std::string systemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in buffer, which is
  // why buffer is passed by address and freed with LocalFree.
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer) text = toUTF8(buffer, static_cast<int>(length));
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // When the system has no text for the code, its number is given instead, so the error is never
  // empty.
  if (text.empty()) text = "Windows error " + std::to_string(code);
  return text;
}

// Any type other than the two string kinds and DWORD becomes Other.
ValueType valueType(DWORD type) {
  switch (type) {
    case REG_SZ:
      return ValueType::String;
    case REG_EXPAND_SZ:
      return ValueType::ExpandString;
    case REG_DWORD:
      return ValueType::DWord;
    default:
      return ValueType::Other;
  }
}

// Owns the open handle and closes it once on destruction; copying is deleted so that no second
// close happens.
class WindowsKey final : public RegistryKey {
 public:
  explicit WindowsKey(HKEY key) : key_(key) {}
  ~WindowsKey() override { RegCloseKey(key_); }
  WindowsKey(const WindowsKey&) = delete;
  WindowsKey& operator=(const WindowsKey&) = delete;

  std::expected<std::optional<RegistryValue>, std::string> query(std::string_view name) override {
    std::wstring wname = toUTF16(name);
    DWORD type = 0;
    DWORD size = 0;
    // The first call passes no buffer and only learns the type and byte size; a missing value is
    // an empty result, not an error.
    LONG rc = RegQueryValueExW(key_, wname.c_str(), nullptr, &type, nullptr, &size);
    if (rc == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (rc != ERROR_SUCCESS) return std::unexpected(systemMessage(static_cast<DWORD>(rc)));
    RegistryValue value{valueType(type), {}};
    // Values that are not strings are returned with no text read.
    if (value.type != ValueType::String && value.type != ValueType::ExpandString) return value;
    // The value may grow between the two calls; read until the buffer is large enough.
    std::vector<wchar_t> data;
    for (;;) {
      // One wide character more than the reported size, because a stored string need not end in a
      // terminator. For example, 10 bytes give 6 units and 12 bytes offered.
      data.assign(size / sizeof(wchar_t) + 1, L'\0');
      DWORD bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
      rc = RegQueryValueExW(key_, wname.c_str(), nullptr, &type,
                            reinterpret_cast<BYTE*>(data.data()), &bytes);
      // On ERROR_MORE_DATA, bytes holds the size now needed, and the loop retries with that.
      if (rc == ERROR_MORE_DATA) {
        size = bytes;
        continue;
      }
      if (rc == ERROR_FILE_NOT_FOUND) return std::nullopt;
      if (rc != ERROR_SUCCESS) return std::unexpected(systemMessage(static_cast<DWORD>(rc)));
      // The type is read again, since the value may have been replaced by one of another type
      // between the calls.
      value.type = valueType(type);
      if (value.type != ValueType::String && value.type != ValueType::ExpandString) return value;
      std::size_t length = bytes / sizeof(wchar_t);
      while (length > 0 && data[length - 1] == L'\0') --length;
      value.text = toUTF8(data.data(), static_cast<int>(length));
      return value;
    }
  }

  std::expected<void, std::string> setString(std::string_view name,
                                             std::string_view text) override {
    std::wstring wname = toUTF16(name);
    std::wstring wtext = toUTF16(text);
    // The byte count includes the terminating null. Values are always written as REG_SZ.
    auto bytes = static_cast<DWORD>((wtext.size() + 1) * sizeof(wchar_t));
    LONG rc = RegSetValueExW(key_, wname.c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(wtext.c_str()), bytes);
    if (rc != ERROR_SUCCESS) return std::unexpected(systemMessage(static_cast<DWORD>(rc)));
    return {};
  }

  std::expected<bool, std::string> deleteValue(std::string_view name) override {
    std::wstring wname = toUTF16(name);
    LONG rc = RegDeleteValueW(key_, wname.c_str());
    // A value that was already absent is reported as false, and a removal as true.
    if (rc == ERROR_FILE_NOT_FOUND) return false;
    if (rc != ERROR_SUCCESS) return std::unexpected(systemMessage(static_cast<DWORD>(rc)));
    return true;
  }

 private:
  HKEY key_;
};

class WindowsRunKeyRegistry final : public RunKeyRegistry {
 public:
  // Opens for reading only, so it fails when the Run key does not exist.
  std::expected<std::unique_ptr<RegistryKey>, std::string> openForQuery() override {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, runKeyPath, 0, KEY_QUERY_VALUE, &key);
    if (rc != ERROR_SUCCESS) return std::unexpected(systemMessage(static_cast<DWORD>(rc)));
    return std::make_unique<WindowsKey>(key);
  }

  // Creates the Run key if it is missing, with set-value access only.
  std::expected<std::unique_ptr<RegistryKey>, std::string> createForSet() override {
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, runKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_SET_VALUE, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) return std::unexpected(systemMessage(static_cast<DWORD>(rc)));
    return std::make_unique<WindowsKey>(key);
  }
};

}  // namespace

std::shared_ptr<RunKeyRegistry> windowsRunKeyRegistry() {
  return std::make_shared<WindowsRunKeyRegistry>();
}

std::expected<std::string, std::string> windowsExecutablePath() {
  std::vector<wchar_t> module(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
    if (length == 0) return std::unexpected(systemMessage(GetLastError()));
    // A result equal to the buffer size means the name was cut short, so the buffer doubles and
    // the call is tried again.
    if (length < module.size()) break;
    module.resize(module.size() * 2);  // truncated: try a larger buffer
  }
  // With no buffer the call returns the size needed including the terminator, and the second call
  // returns the length without it. A length not below size means the result changed between the
  // calls.
  DWORD size = GetFullPathNameW(module.data(), 0, nullptr, nullptr);
  if (size == 0) return std::unexpected(systemMessage(GetLastError()));
  std::vector<wchar_t> full(size);
  DWORD length = GetFullPathNameW(module.data(), size, full.data(), nullptr);
  if (length == 0) return std::unexpected(systemMessage(GetLastError()));
  if (length >= size) return std::unexpected("could not determine the executable path");
  return toUTF8(full.data(), static_cast<int>(length));
}

}  // namespace tovra::runkey

#endif  // _WIN32
