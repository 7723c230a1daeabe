// One file-type choice of a save dialog: its name and the extensions (without
// the dot) that it shows. Plain data, free of any toolkit, so the commands can
// name what they save without knowing which dialog asks.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct SaveFilter {
  std::string name;
  std::vector<std::string> extensions;
};

}  // namespace platform
