#pragma once
// Errors are values: an Error carries its own message and, beneath it, the error it was made
// from. The "full form" joins the chain, outermost first, with ": ".

#include <expected>
#include <memory>
#include <string>
#include <utility>

namespace brindo {

class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}

  // A new error whose message is `context` and whose cause is `cause`.
  static Error wrap(std::string context, Error cause) {
    Error e(std::move(context));
    e.cause_ = std::make_shared<const Error>(std::move(cause));
    return e;
  }

  // The outermost message alone (what a command shows to the page).
  const std::string& message() const { return message_; }
  // The chain joined by ": ", outermost first.
  std::string full() const;
  // The error beneath this one, or null.
  const Error* cause() const { return cause_.get(); }

 private:
  std::string message_;
  std::shared_ptr<const Error> cause_;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected<Error>(Error(std::move(message)));
}
inline std::unexpected<Error> fail(Error error) { return std::unexpected<Error>(std::move(error)); }

// Gives a failed result the context text `context`; a success passes through untouched.
template <class T>
Result<T> with_context(Result<T> result, std::string context) {
  if (result) return result;
  return std::unexpected<Error>(Error::wrap(std::move(context), std::move(result).error()));
}

}  // namespace brindo

// Evaluates a Result expression; on failure returns its error from the enclosing function,
// otherwise yields the value (nothing for Status). Uses GCC's statement expressions.
#define BRINDO_TRY(expr)                                                       \
  ({                                                                           \
    auto&& brindo_try_result_ = (expr);                                        \
    if (!brindo_try_result_)                                                   \
      return ::std::unexpected<::brindo::Error>(                               \
          ::std::move(brindo_try_result_).error());                            \
    ::std::move(brindo_try_result_).value();                                   \
  })
