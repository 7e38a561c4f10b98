/*
 * Builds error text, from a chain of causes or a system error number.
 */
#include "core/base/error.h"

#include <system_error>

namespace brindo {

std::string Error::full() const {
  std::string out = message_;
  // "save" caused by "disk full" gives "save: disk full".
  for (const Error* e = cause_.get(); e != nullptr; e = e->cause_.get()) {
    out += ": ";
    out += e->message_;
  }
  return out;
}

std::unexpected<Error> fail_errno(int err) {
  return fail(std::system_category().message(err), ErrorKind::kIo);
}

}  // namespace brindo
