/*
 * Answers the web view's requests for the app's own scheme from an asset set held in memory.
 * Registration hands WebKit a callback and a borrowed pointer to that set; for each request the
 * callback checks the URI, looks up the path, and finishes the request once, with either a stream
 * and headers or a not-found error.
 */
#include "desktop/page_scheme.h"

#include <libsoup/soup.h>

#include <cstdio>
#include <string>

#include "page/asset_server.h"

namespace brindo {
namespace {

void finish_not_found(WebKitURISchemeRequest* request, const char* what) {
  // The text goes in as an argument, so a percent sign in it is not read as a format.
  GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s", what);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* assets = static_cast<const AssetSet*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (uri == nullptr || !is_app_page_uri(uri)) return finish_not_found(request, "not an app page");
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto response = serve_asset(*assets, path != nullptr ? path : "");
  if (!response) {
    // The full error goes to standard error; the page's request gets only its message.
    std::fprintf(stderr, "page: %s\n", response.error().full().c_str());
    return finish_not_found(request, response.error().message().c_str());
  }
  // The body moves to the heap because WebKit may read the stream after this returns; the bytes'
  // free function deletes it with the last reference.
  auto* body = new std::string(std::move(response->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* reply =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(reply, response->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy",
                              std::string(kPageContentSecurityPolicy).c_str());
  // No "nosniff": WebKit then refuses the stylesheets of a custom scheme.
  webkit_uri_scheme_response_set_http_headers(reply, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, reply);
  // These drop only this function's references; the reply keeps the stream, and the stream the
  // bytes.
  g_object_unref(reply);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

bool is_app_page_uri(std::string_view uri) { return uri.starts_with(kPageOrigin); }

void register_page_scheme(WebKitWebContext* context, const AssetSet* assets) {
  // The null destroy notify leaves the assets with the caller; the cast only fits gpointer, and
  // serve reads them as const.
  webkit_web_context_register_uri_scheme(context, std::string(kPageScheme).c_str(), serve,
                                         const_cast<AssetSet*>(assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kPageScheme).c_str());
}

}  // namespace brindo
