// The GNOME Shell extension's files as installed for each shell generation.
#include "platform/gnome/extension_install.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::gnome {
namespace {

TEST(GnomeExtensionFiles, PickTheEntryStyleByShellVersion) {
  struct Case {
    int shell;
    const char* entry_mark;
    const char* version;
  } cases[] = {
      {43, "imports.gi", "\"43\""},
      {44, "imports.gi", "\"44\""},
      {45, "export default class", "\"45\""},
      {48, "export default class", "\"48\""},
  };
  for (const auto& c : cases) {
    auto files = extension_files(c.shell);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "metadata.json");
    EXPECT_NE(files[0].text.find(c.version), std::string::npos) << c.shell;
    EXPECT_NE(files[0].text.find(kExtensionUuid), std::string::npos);
    EXPECT_NE(files[1].text.find(c.entry_mark), std::string::npos) << c.shell;
    EXPECT_NE(files[1].text.find("class HourlarkFocusPublisher"), std::string::npos)
        << "the publisher is inlined";
    EXPECT_EQ(files[1].text.find("@PUBLISHER@"), std::string::npos);
  }
}

}  // namespace
}  // namespace platform::gnome
