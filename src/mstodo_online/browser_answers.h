#pragma once
// What the loopback listener writes back to the browser. Every line ends with CR LF.

#include <string>
#include <string_view>

namespace brindo {

// A request that is not the sign-in's answer: 404 without a body (64 bytes).
inline constexpr std::string_view kNotFoundAnswer =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

inline constexpr std::string_view kSignedInPage =
    "<!doctype html><meta charset=utf-8><title>Brindo</title>"
    "<body style=\"font:18px system-ui;margin:15vh auto;max-width:30em;text-align:center\">"
    "<h2>Signed in</h2><p>You can close this tab and go back to Brindo.</p>";

inline constexpr std::string_view kNotSignedInPage =
    "<!doctype html><p>Sign-in was not completed. Go back to Brindo.";

// A 200 answer carrying `page` as UTF-8 HTML.
std::string page_answer(std::string_view page);

}  // namespace brindo
