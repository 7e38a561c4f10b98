#pragma once
// The text caret at rest. WebKit blinks the caret of a focused field for as long as the field
// keeps the focus in an active window, and every blink draws a frame in the web process and in
// the window: about 50 ms of CPU a second where the pages are drawn without a GPU, for as long as
// the window is left so. GTK's own fields stop blinking after gtk-cursor-blink-timeout seconds
// without a key or a click and then show the caret steady; WebKit reads gtk-cursor-blink and
// gtk-cursor-blink-time, but not the timeout.
//
// This gives the program's web views GTK's behaviour: after that many seconds without a key or a
// button pressed in any of the program's windows, the blink time is stretched so far that the
// caret no longer changes, and each view's focused text field sets its caret where it is again,
// which shows it steady (stopped halfway, it would be as likely hidden). Where the caret is in
// an editable element that is no text field, the blink time is put back and the caret keeps
// blinking. The next key or click puts the blink time back before the page gets it.
// Turning gtk-cursor-blink off while a view runs is no way: WebKit then keeps drawing frames
// (about 100 ms of CPU a second), though the caret stands still. The same holds where the
// desktop has the blink off from the start: there the blink is turned on with a time too long
// ever to change the caret, which stands steady from the start.

#include <functional>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;

namespace brindo {

// Starts watching the keys and clicks of the whole process. `views` gives the web views whose
// carets to stop at the time. Main thread; the watching starts once, and a later call only gives
// it `views` in place of those given before. Where the caret does not blink, makes it blink too
// slowly ever to change instead.
void rest_caret_when_idle(std::function<std::vector<WebKitWebView*>()> views);

// The views given last go (their windows' owner ends): no caret is set until the next call.
void forget_caret_views();

}  // namespace brindo
