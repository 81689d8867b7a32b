// An in-memory, read-only file tree over the bytes of the embedded web client build.
#pragma once

#include <cstddef>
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

// The tree embedded in this executable, or null in a build without web/dist. Defined by the
// build's generated table (embed_web.cmake).
std::shared_ptr<const WebFS> embeddedWebFS();

// One file of a packed blob: its name and its bytes' place in the blob.
struct PackedFile {
  const char* name;
  std::size_t offset;
  std::size_t size;
};

// A tree over a packed blob; null when there are no files or an entry lies outside the blob.
std::shared_ptr<const WebFS> treeFromPack(std::string_view blob, const PackedFile* files,
                                          std::size_t count);

// True exactly when the tree holds the folder web/dist/assets.
bool offlineAvailable(const WebFS* fs);

}  // namespace tovra::bundle
