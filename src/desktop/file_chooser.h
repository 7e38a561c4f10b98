#pragma once
// The file chooser (GTK's dialog) for the page: its shell call for files to attach, and its file
// inputs, whose accepted types become the chooser's title and filters. Main thread only.

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace brindo {

struct FileFilterSpec {
  std::string name;                     // "Zip archives (*.zip)"
  std::vector<std::string> patterns;    // "*.zip"
  std::vector<std::string> mime_types;  // "application/zip"
};

struct FileChooserSpec {
  std::string title;
  bool multiple = false;
  std::vector<FileFilterSpec> filters;  // the first is chosen at the start
};

// The chooser for a file input that accepts `mime_types`: a title that names what to pick
// ("Choose a .zip or .json file"), a filter of all the accepted types, one per type, and "All
// files". No types: "Choose a file" without filters.
FileChooserSpec chooser_for_types(const std::vector<std::string>& mime_types, bool multiple);

// Shows the chooser over `parent` (may be null), modal. `done` gets the chosen files' paths,
// none when the user cancelled or closed it. The dialog is only hidden then and lives on until
// the next chooser is shown: destroyed from within the event that closed it, GTK's path
// completion in it went on working on the destroyed dialog (critical warnings on standard
// error).
void run_file_chooser(GtkWindow* parent, const FileChooserSpec& spec,
                      std::function<void(std::vector<std::string>)> done);

}  // namespace brindo
