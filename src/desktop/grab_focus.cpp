// Built apart from the other sources of its folder: the X11 headers define names (Status,
// None, Bool) that clash with this program's.
#include "desktop/grab_focus.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>

namespace brindo {
namespace {

GdkFilterReturn read_focus_event(GdkXEvent* native, GdkEvent*, gpointer) {
  auto* event = static_cast<XEvent*>(native);
  int* mode = nullptr;
  if (event->type == FocusIn || event->type == FocusOut) {
    mode = &event->xfocus.mode;
  } else if (event->type == GenericEvent && event->xcookie.data != nullptr &&
             (event->xcookie.evtype == XI_FocusIn || event->xcookie.evtype == XI_FocusOut)) {
    mode = &static_cast<XIFocusInEvent*>(event->xcookie.data)->mode;
  }
  if (mode == nullptr) return GDK_FILTER_CONTINUE;
  // The core protocol's modes have the values of the first four here.
  switch (*mode) {
    case XINotifyGrab:
    case XINotifyUngrab:
    case XINotifyPassiveGrab:
    case XINotifyPassiveUngrab:
      return GDK_FILTER_REMOVE;
    case XINotifyWhileGrabbed:
      *mode = XINotifyNormal;
      return GDK_FILTER_CONTINUE;
    default:
      return GDK_FILTER_CONTINUE;
  }
}

}  // namespace

void read_focus_through_grabs() {
  static bool installed = false;
  GdkDisplay* display = gdk_display_get_default();
  if (installed || display == nullptr || !GDK_IS_X11_DISPLAY(display)) return;
  installed = true;
  gdk_window_add_filter(nullptr, read_focus_event, nullptr);
}

}  // namespace brindo
