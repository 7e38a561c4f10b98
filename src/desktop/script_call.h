#pragma once
// What a failed call of a page's script function means.

#include <glib.h>

namespace brindo {

// Whether WebKit failed an async script call because its collector took the call's pending
// answer (the page's promise was reachable from nothing but the call): the page never
// answered, and the same question may simply be asked again.
bool dropped_by_collector(const GError* error);

}  // namespace brindo
