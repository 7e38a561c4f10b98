#pragma once
// Errors are values: an Error carries its own message, a kind that says what sort of failure it
// is, and, beneath it, the error it was made from. The "full form" joins the chain, outermost
// first, with ": ".

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <utility>

namespace brindo {

// What sort of failure an error is, for code that acts on failures (the busy retry, a reply's
// status) rather than only showing them.
enum class ErrorKind : std::uint8_t {
  kOther,         // nothing more is known
  kBusy,          // another connection holds the database; trying again may succeed
  kNotFound,      // the thing asked for does not exist
  kRefusedInput,  // the caller's input was refused
  kIo,            // reading or writing a file failed
  kNetwork,       // a network exchange failed
  kCorrupt,       // stored or received data cannot be read
  kStopped,       // the work was stopped from outside before it ended (the program is ending)
};

class Error {
 public:
  explicit Error(std::string message, ErrorKind kind = ErrorKind::kOther)
      : message_(std::move(message)), kind_(kind) {}

  // An error reported by SQLite with its (extended) result code and the kind that code means
  // (core/store/sqlite.h makes these).
  static Error sqlite(std::string message, int code, ErrorKind kind) {
    Error e(std::move(message), kind);
    e.sqlite_code_ = code;
    return e;
  }

  // A new error whose message is `context` and whose cause is `cause`. It keeps the cause's
  // kind and SQLite code: context does not change what sort of failure it is.
  static Error wrap(std::string context, Error cause) {
    Error e(std::move(context), cause.kind_);
    e.sqlite_code_ = cause.sqlite_code_;
    e.cause_ = std::make_shared<const Error>(std::move(cause));
    return e;
  }

  // The outermost message alone (what a command shows to the page).
  const std::string& message() const { return message_; }
  // The chain joined by ": ", outermost first.
  std::string full() const;
  // The error beneath this one, or null.
  const Error* cause() const { return cause_.get(); }
  // This error's outermost message with its kind and code, without the causes.
  Error outermost() const {
    Error e(message_, kind_);
    e.sqlite_code_ = sqlite_code_;
    return e;
  }

  ErrorKind kind() const { return kind_; }
  // SQLite's extended result code when the failure came from SQLite, else 0.
  int sqlite_code() const { return sqlite_code_; }

 private:
  std::string message_;
  ErrorKind kind_;
  int sqlite_code_ = 0;
  std::shared_ptr<const Error> cause_;
};

// A value or an error. [[nodiscard]] at the type: a result is never dropped unlooked-at.
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
 public:
  using Base = std::expected<T, Error>;
  using Base::Base;
  Result() = default;
  Result(Base base) : Base(std::move(base)) {}  // NOLINT: a plain expected converts
};
using Status = Result<void>;

inline std::unexpected<Error> fail(std::string message, ErrorKind kind = ErrorKind::kOther) {
  return std::unexpected<Error>(Error(std::move(message), kind));
}
inline std::unexpected<Error> fail(Error error) { return std::unexpected<Error>(std::move(error)); }
// An operating system error number as an I/O error with the system's text for it.
std::unexpected<Error> fail_errno(int err);

// Gives a failed result the context text `context`; a success passes through untouched.
// (clang-tidy 16 does not see the move of `context` in a template.)
template <class T>
// NOLINTNEXTLINE(performance-unnecessary-value-param)
Result<T> with_context(Result<T> result, std::string context) {
  if (result) return result;
  return std::unexpected<Error>(Error::wrap(std::move(context), std::move(result).error()));
}

}  // namespace brindo

// Evaluates a Result expression; on failure returns its error from the enclosing function,
// otherwise yields the value (nothing for Status). Uses GCC's statement expressions.
#define BRINDO_TRY(expr)                                                                  \
  ({                                                                                      \
    auto&& brindo_try_result_ = (expr);                                                   \
    if (!brindo_try_result_)                                                              \
      return ::std::unexpected<::brindo::Error>(::std::move(brindo_try_result_).error()); \
    ::std::move(brindo_try_result_).value();                                              \
  })
