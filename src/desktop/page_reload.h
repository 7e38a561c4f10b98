#pragma once
// A window's page through the life of its web process. The page is loaded when the window asks
// for it; when its process ends (a crash, its memory limit, or on purpose) the page is loaded
// again, at once unless it keeps ending within 10 s of its loads: then after a pause that
// doubles with each such end in a row (1 s, at most 60 s). One line goes to standard error. A
// person who turns to the window (it is shown, a key or a button is pressed in it) has the page
// loaded at once, pause or not.
//
// All input goes to the page in one line, in the order it was made (input_line.h decides, this
// file carries it out). Keys typed while the page cannot take them (not loaded yet, loading,
// its process gone, or loaded and its field not yet focused) are held and handed to the page
// once it has loaded and says it can take them, so nothing typed into a window is lost to a
// page that is coming back. The page says so by resolving the promise of its
// `window.__brindoKeysReady()` (without one: once its document has the focus); keys it has not
// claimed 5 s after it loaded (or after they were typed, when later) go to it as they are, once
// the place it comes back to is drawn (`window.__brindoPlaced()`, when it has one). A
// pointer press or release goes before the keys made after it, which wait until the page has had it
// (`window.__brindoPointerSeen`). While anything is held or on its way, or the page is not there,
// pointer events wait in the same line, and go once the page says it is ready; with nothing held
// everything goes straight to the view. A click the page never said it had (its process ended
// first) goes again to the page that comes next. Just before a pointer press goes to the view,
// held or not, the page is told when the person made it (`window.__brindoPressMade(ms since the
// epoch)`, from the event's own time): what the press does is judged by what the page showed
// then, however late it has the press.
//
// Key presses are numbered, with numbers that only rise across starts (press_counter.h), and
// what is held goes in one go, once the page has had the keys before (`__brindoKeysHad`), its
// numbers named first (`window.__brindoGiving`): the page keeps the latest number it had with
// the text it keeps, written once per such batch, and says, once its storage has it, up to which
// press its kept text holds (`__brindoPressKept`). The presses it had and has not said so of
// are kept; when its process ends they are given to the next page but for those its kept text
// already holds (`__brindoPressesKept()`, answered with the readiness), so that every key typed
// before a death ends in its field once.
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "desktop/input_line.h"

namespace brindo {

// The line written to standard error (without its line feed).
std::string process_ended_line(std::string_view label, WebKitWebProcessTerminationReason reason,
                               std::chrono::milliseconds pause);

struct PageWatch {
  std::string label;  // the window's, for the line on standard error
  std::string page;   // a page path of the app's origin, as load_app_page takes it
  // The view runs its page in the first window's web process. It stays hidden until its page
  // has loaded, and from the end of the process until the page has loaded again; after the
  // process ended, its page waits for the first window's to load again (load_page_now), unless
  // the window is shown or gets a key or a click first: one page at a time in a new process, as
  // at the program's start.
  bool shares_first = false;
  // The file that keeps the numbers of the window's key presses rising across starts (none:
  // numbered from the clock alone).
  std::filesystem::path presses;
};

// Watches `view`, the one child of `window`, for the view's lifetime; loads nothing yet. With
// shares_first the view is hidden until then; otherwise it is shown. Main thread.
void watch_page(GtkWidget* window, WebKitWebView* view, PageWatch watch);

// The window is shown: until its loaded page says it can take keys, the keys typed into the
// window are held for it (its process may have ended without the view knowing yet). A hide
// still waiting for keys (hide_after_keys) is dropped. Main thread.
void hold_keys_until_ready(WebKitWebView* view);

// Hides the window by `hide` now, or, while keys typed into it are held for its page, once
// they have reached the page; not at all when some of them reached the page after this was asked
// (the page has more of what was typed, and asks again when it is done with it). It waits 5 s at
// most: a page that takes no keys (its process hung) does not keep the window. Main thread.
void hide_after_keys(WebKitWebView* view, std::function<void()> hide);

// Runs `done` once the input held for the page in `view` and on its way to it has reached it
// (at once when there is none, or without a watched view), or after `bound` at most (with a
// line on standard error): what is asked of the page next (storing what it holds before the
// program ends) then holds the keys typed before. Main thread.
void after_input_given(WebKitWebView* view, std::chrono::milliseconds bound,
                       std::function<void()> done);

// Loads the watched page now unless it is loaded or loading: its first load, or the load after
// its process ended, pause or not. Main thread.
void load_page_now(WebKitWebView* view);

}  // namespace brindo
