/*
 * Checks, without opening a dialog, how chooser_for_types turns a list of accepted MIME types and
 * a flag into the chooser's title and its ordered filters.
 */
#include "desktop/file_chooser.h"

#include <gtest/gtest.h>

namespace brindo {
namespace {

// Keeps the filters' order, so one comparison checks names, count and order together.
std::vector<std::string> filter_names(const FileChooserSpec& spec) {
  std::vector<std::string> names;
  for (const FileFilterSpec& f : spec.filters) names.push_back(f.name);
  return names;
}

TEST(FileChooser, AnInputsTypesNameWhatToPickAndFilterTheFolder) {
  const FileChooserSpec archives =
      chooser_for_types({"application/zip", "application/json"}, false);
  EXPECT_EQ(archives.title, "Choose a .zip or .json file");
  EXPECT_EQ(filter_names(archives),
            (std::vector<std::string>{"Zip archives (*.zip) and JSON files (*.json)",
                                      "Zip archives (*.zip)", "JSON files (*.json)", "All files"}));
  // With two kinds the first filter joins the patterns of both, in the order the types were given.
  EXPECT_EQ(archives.filters[0].patterns, (std::vector<std::string>{"*.zip", "*.json"}));
  EXPECT_EQ(archives.filters[3].patterns, std::vector<std::string>{"*"});

  // One kind under two names is one filter.
  const FileChooserSpec zips =
      chooser_for_types({"application/zip", "application/x-zip-compressed"}, true);
  EXPECT_EQ(zips.title, "Choose .zip files");
  // A single kind gets no joined entry: two filters here, against four for two kinds.
  EXPECT_EQ(filter_names(zips), (std::vector<std::string>{"Zip archives (*.zip)", "All files"}));

  const FileChooserSpec any = chooser_for_types({}, false);
  EXPECT_EQ(any.title, "Choose a file");
  // Without types there is not even an "All files" entry.
  EXPECT_TRUE(any.filters.empty());

  // A type without a known extension keeps the plain title and is filtered by its type.
  const FileChooserSpec images = chooser_for_types({"image/png"}, false);
  EXPECT_EQ(images.title, "Choose a file");
  // Stops the test here on a wrong count, before filters[0] is read.
  ASSERT_EQ(images.filters.size(), 2u);
  EXPECT_EQ(images.filters[0].mime_types, std::vector<std::string>{"image/png"});
  EXPECT_FALSE(images.filters[0].name.empty());
}

}  // namespace
}  // namespace brindo
