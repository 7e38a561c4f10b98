#pragma once
// Before the program ends, the main window's page is asked to store what it still holds (a
// tick waiting out its short wait is sent at once) and the program waits for its answer, a
// while at most: a page that cannot answer (its web process is gone) has kept its waiting
// ticks in its local storage, and the next start sends them.

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>

namespace brindo {

inline constexpr std::chrono::milliseconds kPageFlushBound{5000};

// Runs the page's `window.__brindoFlush()` in `view` and calls `done` on the main thread once
// it has settled, or after `bound` (with a line on standard error), whichever comes first (at
// once without a view). A call WebKit drops unanswered is made again within the bound; any
// other failure counts as settled. Call it on the main thread; the main loop must go on turning
// meanwhile.
void flush_page(WebKitWebView* view, std::chrono::milliseconds bound, std::function<void()> done);

}  // namespace brindo
