/*
 * Checks an address before it is handed outside the program, letting through only http and https
 * addresses with a host and mailto or tel addresses with a target.
 */
#include "framework/net/external_url.hpp"

namespace velbrook::framework {

Result<QUrl> parse_external_url(const std::string& text) {
  if (text.empty()) return fail("expected a non-empty address");
  // Bytes below 0x20 and DEL are refused before Qt parses the text.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return fail("an address must not contain control characters");
  const QUrl url(QString::fromStdString(text), QUrl::TolerantMode);
  if (!url.isValid()) return fail("not a valid address: " + url.errorString().toStdString());
  // The scheme is compared in lower case, so "HTTPS" counts as https.
  const QString scheme = url.scheme().toLower();
  if (scheme == "http" || scheme == "https") {
    if (url.host().isEmpty()) return fail("expected a web address with a host");
    return url;
  }
  if (scheme == "mailto" || scheme == "tel") {
    // For mailto and tel the target is the URL's path: "tel:123" has the path "123", while "tel:"
    // alone is refused.
    if (url.path().isEmpty()) return fail("expected an address after " + scheme.toStdString() + ":");
    return url;
  }
  return fail("only mailto, tel, http and https addresses may be opened");
}

}  // namespace velbrook::framework
