// An in-memory, read-only file tree over the bytes of the embedded web client build.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tovra::bundle {

class WebFS {
 public:
  // files: slash-separated names relative to the tree's root (e.g. "web/dist/index.html") and
  // their contents. The views must outlive the tree (embedded bytes, or strings the caller keeps).
  // Folders are implied by the names.
  explicit WebFS(std::map<std::string, std::string_view> files);

  // Contents of a file, or nothing when the name is not a file.
  std::optional<std::string_view> file(std::string_view name) const;
  // True for every folder the names imply, and for the root ("" or ".").
  bool isDir(std::string_view name) const;
  // Sorted entries of a folder (folders end in "/"); empty when it is no folder.
  std::vector<std::string> list(std::string_view dir) const;

 private:
  std::map<std::string, std::string_view, std::less<>> files_;
  std::set<std::string, std::less<>> dirs_;
};

// The tree embedded in this executable, or null in a build without web/dist.
std::shared_ptr<const WebFS> embeddedWebFS();

// True exactly when the tree holds the folder web/dist/assets.
bool offlineAvailable(const WebFS* fs);

}  // namespace tovra::bundle
