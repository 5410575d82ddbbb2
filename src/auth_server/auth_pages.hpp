#pragma once
// The HTML pages that the browser shows at the end of a sign-in.
#include <string>
#include <string_view>

namespace velbrook::auth_server {

// Writes &, <, >, " and ' as character references; everything else unchanged.
std::string html_escape(std::string_view text);

// `website` is the product's site that the page's button opens (a trusted build setting).
std::string success_page(std::string_view website);
// `message` is inserted HTML-escaped as the page's paragraph; without one the page says the sign-in did not complete.
std::string failure_page(std::string_view website, std::string_view message);

}  // namespace velbrook::auth_server
