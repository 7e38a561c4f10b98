#pragma once
// Keyboard grabs and the focus, on X11. While a program grabs the keyboard the X server reports
// the focus as moved to the grabbing window, and GTK passes that on: the focused window turns
// inactive and its page gets a blur event. The X11 global shortcut grabs the keyboard at every
// press (a passive grab of the key on the root window), so pressing it while the capture window
// shows made its page hide the window, losing the typed text, just before the shortcut brought
// it up again; a window manager's own shortcuts do the same. From here on the program reads its
// windows' focus as if grabs did not move it: the focus events of a grab's start and end are
// dropped, and a focus change made while a grab lasts (the shortcut's window brought up, a
// window manager's switch to another window) counts as the plain change it is.

namespace brindo {

// Installs the reading for the whole process; does nothing where the display is not X11. Main
// thread, after GTK is set up; once (later calls do nothing).
void read_focus_through_grabs();

}  // namespace brindo
