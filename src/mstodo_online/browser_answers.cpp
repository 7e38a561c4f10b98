/*
 * Builds the whole HTTP answer as one string; Content-Length counts the page's bytes, not its
 * characters, as HTTP requires.
 */
#include "mstodo_online/browser_answers.h"

namespace brindo {

std::string page_answer(std::string_view page) {
  std::string answer =
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
  answer += std::to_string(page.size());
  answer += "\r\nConnection: close\r\n\r\n";
  answer += page;
  return answer;
}

}  // namespace brindo
