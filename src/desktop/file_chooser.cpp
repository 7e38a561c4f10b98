/*
 * Turns the MIME types a file input accepts into a title and filters, and shows GTK's open dialog
 * with them. chooser_for_types only builds the description; run_file_chooser makes the dialog from
 * it and gives the chosen paths to a callback. The dialog shown last is kept in g_last, and the
 * next call destroys it.
 */
#include "desktop/file_chooser.h"

#include <memory>
#include <utility>

namespace brindo {
namespace {

// The types the page's inputs accept, with their names and file name patterns; others are
// named by the system's description of the type.
struct KnownType {
  const char* mime_type;
  const char* name;
  const char* extension;
};
constexpr KnownType kKnownTypes[] = {
    {"application/zip", "Zip archives", "zip"},
    {"application/x-zip-compressed", "Zip archives", "zip"},
    {"application/json", "JSON files", "json"},
};

// Gives a pointer into the constant table, which stays valid for the whole run, or null for a type
// not listed.
const KnownType* known(const std::string& mime_type) {
  for (const KnownType& type : kKnownTypes) {
    if (mime_type == type.mime_type) return &type;
  }
  return nullptr;
}

std::string joined(const std::vector<std::string>& parts, const char* last) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The last separator stands only before the final part: .zip, .json and .txt with " or "
    // become ".zip, .json or .txt", and a single part gets none.
    if (i > 0) text += i + 1 == parts.size() ? last : ", ";
    text += parts[i];
  }
  return text;
}

GtkFileFilter* make_filter(const FileFilterSpec& spec) {
  // The new filter has a floating reference, which the chooser takes over when the filter is
  // added.
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, spec.name.c_str());
  for (const std::string& pattern : spec.patterns)
    gtk_file_filter_add_pattern(filter, pattern.c_str());
  for (const std::string& type : spec.mime_types)
    gtk_file_filter_add_mime_type(filter, type.c_str());
  return filter;
}

// GTK's dialog hands a key event to its focused widget even when that widget is not realized
// yet: typing "/" opens the location entry and focuses it at once, and the key's release then
// reaches it (a critical warning on standard error). Such events are dropped here.
gboolean drop_keys_for_unrealized_focus(GtkWidget* dialog, GdkEventKey*, gpointer) {
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
  // True ends the signal here, before the dialog's own key handler runs; false lets the key
  // through.
  return focus != nullptr && !gtk_widget_get_realized(focus);
}

// The chooser shown last; see run_file_chooser.
GtkWidget* g_last = nullptr;

}  // namespace

FileChooserSpec chooser_for_types(const std::vector<std::string>& mime_types, bool multiple) {
  FileChooserSpec spec{
      .title = multiple ? "Choose files" : "Choose a file", .multiple = multiple, .filters = {}};
  std::vector<FileFilterSpec> each;
  std::vector<std::string> extensions;
  for (const std::string& type : mime_types) {
    FileFilterSpec filter;
    if (const KnownType* k = known(type)) {
      const std::string pattern = std::string("*.") + k->extension;
      bool seen = false;
      // Types that share a pattern get one filter: with both zip types accepted, the second finds
      // "*.zip" there already and is skipped, so the user does not see "Zip archives" twice.
      for (const FileFilterSpec& f : each) seen = seen || f.patterns == std::vector{pattern};
      if (seen) continue;
      filter = {std::string(k->name) + " (" + pattern + ")", {pattern}, {type}};
      extensions.push_back(std::string(".") + k->extension);
    } else {
      // The description is a new string that has to be freed. Such a filter has no pattern and
      // matches by type alone.
      char* description = g_content_type_get_description(type.c_str());
      filter = {description != nullptr ? description : type, {}, {type}};
      g_free(description);
    }
    each.push_back(std::move(filter));
  }
  if (each.empty()) return spec;
  // The extensions go into the title only when every filter has one; with a type outside the table
  // among them, the title would name just a part of what is accepted.
  if (!extensions.empty() && extensions.size() == each.size()) {
    const std::string kinds = joined(extensions, " or ");
    spec.title = multiple ? "Choose " + kinds + " files" : "Choose a " + kinds + " file";
  }
  // For a single type the combined filter would be the same as its own. It is put in first, ahead
  // of the single ones, so that it is the one chosen at the start.
  if (each.size() > 1) {
    FileFilterSpec all;
    std::vector<std::string> names;
    for (const FileFilterSpec& f : each) {
      names.push_back(f.name);
      all.patterns.insert(all.patterns.end(), f.patterns.begin(), f.patterns.end());
      all.mime_types.insert(all.mime_types.end(), f.mime_types.begin(), f.mime_types.end());
    }
    all.name = joined(names, " and ");
    spec.filters.push_back(std::move(all));
  }
  spec.filters.insert(spec.filters.end(), each.begin(), each.end());
  spec.filters.push_back({"All files", {"*"}, {}});
  return spec;
}

void run_file_chooser(GtkWindow* parent, const FileChooserSpec& spec,
                      std::function<void(std::vector<std::string>)> done) {
  // By now the event that closed the earlier dialog is over, so it can be destroyed. This also
  // drops its signal handlers and the callback they own.
  if (g_last != nullptr) gtk_widget_destroy(g_last);
  g_last = gtk_file_chooser_dialog_new(spec.title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_OPEN,
                                       "_Cancel", GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT,
                                       nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(g_last);
  // Makes Enter act as the Open button.
  gtk_dialog_set_default_response(GTK_DIALOG(g_last), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_select_multiple(chooser, spec.multiple);
  for (const FileFilterSpec& filter : spec.filters) {
    gtk_file_chooser_add_filter(chooser, make_filter(filter));
  }
  gtk_window_set_modal(GTK_WINDOW(g_last), TRUE);
  g_signal_connect(g_last, "key-press-event", G_CALLBACK(drop_keys_for_unrealized_focus), nullptr);
  g_signal_connect(g_last, "key-release-event", G_CALLBACK(drop_keys_for_unrealized_focus),
                   nullptr);
  using Done = std::function<void(std::vector<std::string>)>;
  // The callback is moved to the heap and belongs to the signal connection, whose destroy function
  // deletes it when the handler goes with the dialog.
  g_signal_connect_data(
      g_last, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
        auto* finish = static_cast<Done*>(data);
        if (!*finish) return;  // answered already
        std::vector<std::string> paths;
        // Any other response, such as Cancel or closing the window, leaves the list empty.
        if (response == GTK_RESPONSE_ACCEPT) {
          // The list and its strings belong to the caller: the paths are copied out and both are
          // freed.
          GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
          for (GSList* f = files; f != nullptr; f = f->next) {
            paths.emplace_back(static_cast<char*>(f->data));
          }
          g_slist_free_full(files, g_free);
        }
        gtk_widget_hide(GTK_WIDGET(dialog));
        // The stored function is emptied before it is called, so a further response from the
        // hidden dialog, even during the call, finds it answered.
        std::exchange(*finish, nullptr)(std::move(paths));
      }),
      new Done(std::move(done)), [](gpointer p, GClosure*) { delete static_cast<Done*>(p); },
      GConnectFlags(0));
  gtk_widget_show(g_last);
}

}  // namespace brindo
