// Tests only: a folder's whole content (names, kinds, modes, bytes and link
// targets) as one comparable value, to show that a refused update changed
// nothing.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace updater::testing_support {

using Tree = std::map<std::string, std::string>;

inline Tree read_tree(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  Tree out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it) {
    const auto& p = it->path();
    struct stat st {};
    ::lstat(p.c_str(), &st);
    std::string value = std::to_string(st.st_mode) + ":";
    if (S_ISLNK(st.st_mode)) {
      value += fs::read_symlink(p).string();
    } else if (S_ISREG(st.st_mode)) {
      std::ifstream in(p, std::ios::binary);
      value.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    out[fs::relative(p, root).string()] = value;
  }
  return out;
}

}  // namespace updater::testing_support
