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
// it has settled, or after `bound`, whichever comes first (at once without a view). `done` is
// told whether the page answered that all of it is stored (its answer true); after the bound, a
// failing script or any other answer it is not, and a line on standard error says why. A call
// WebKit drops unanswered is made again within the bound. Call it on the main thread; the main
// loop must go on turning meanwhile.
void flush_page(WebKitWebView* view, std::chrono::milliseconds bound,
                std::function<void(bool stored)> done);

}  // namespace brindo
