/*
 * Holds a fixed map of file names to byte views and the set of folders those names imply. The
 * constructor derives the folders once, and file, isDir and list are then lookups in the two
 * sorted containers. treeFromPack builds a tree from an embedded blob, and offlineAvailable tests
 * a tree for the web client's assets folder.
 */
#include "bundle/webfs.h"

#include <algorithm>

namespace tovra::bundle {

namespace {

// "" and "." name the root; a trailing slash is ignored.
std::string_view normalise(std::string_view name) {
  if (name == ".") return {};
  if (!name.empty() && name.back() == '/') name.remove_suffix(1);
  return name;
}

}  // namespace

WebFS::WebFS(std::map<std::string, std::string_view> files) : files_(files.begin(), files.end()) {
  for (const auto& [name, bytes] : files_) {
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
      // Each prefix before a slash is a folder: "web/dist/index.html" adds "web" and "web/dist".
      dirs_.emplace(name.substr(0, slash));
    }
  }
}

std::optional<std::string_view> WebFS::file(std::string_view name) const {
  // The lookup is exact and not normalised, so "x/" or "." never names a file.
  auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

bool WebFS::isDir(std::string_view name) const {
  name = normalise(name);
  return name.empty() || dirs_.contains(name);
}

std::vector<std::string> WebFS::list(std::string_view dir) const {
  dir = normalise(dir);
  std::vector<std::string> out;
  if (!isDir(dir)) return out;
  const std::string prefix = dir.empty() ? std::string() : std::string(dir) + "/";
  // Direct children only: names below the prefix without a further slash.
  auto addChild = [&](std::string_view name, bool folder) {
    std::string_view rest = name.substr(prefix.size());
    if (!rest.empty() && rest.find('/') == std::string_view::npos) {
      out.push_back(std::string(rest) + (folder ? "/" : ""));
    }
  };
  // Names sharing the prefix sit together in the sorted map, so the scan stops at the first name
  // past them.
  for (auto it = files_.lower_bound(prefix); it != files_.end() && it->first.starts_with(prefix);
       ++it) {
    addChild(it->first, false);
  }
  for (auto it = dirs_.lower_bound(prefix); it != dirs_.end() && it->starts_with(prefix); ++it) {
    addChild(*it, true);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::shared_ptr<const WebFS> treeFromPack(std::string_view blob, const PackedFile* files,
                                          std::size_t count) {
  if (count == 0) return nullptr;
  std::map<std::string, std::string_view> tree;
  for (std::size_t i = 0; i < count; ++i) {
    const PackedFile& f = files[i];
    // Written as two tests so that offset plus size is never computed and cannot overflow.
    if (f.offset > blob.size() || f.size > blob.size() - f.offset) return nullptr;
    // A repeated name keeps its first entry.
    tree.emplace(f.name, blob.substr(f.offset, f.size));
  }
  return std::make_shared<const WebFS>(std::move(tree));
}

bool offlineAvailable(const WebFS* fs) {
  return fs != nullptr && fs->isDir("web/dist/assets") && !fs->file("web/dist/assets");
}

}  // namespace tovra::bundle
