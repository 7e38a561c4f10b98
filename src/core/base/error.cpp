#include "core/base/error.h"

namespace brindo {

std::string Error::full() const {
  std::string out = message_;
  for (const Error* e = cause_.get(); e != nullptr; e = e->cause_.get()) {
    out += ": ";
    out += e->message_;
  }
  return out;
}

}  // namespace brindo
