/*
 * Builds the two end-of-sign-in HTML pages from one template. render_page fills a fixed document
 * with a PageLook's colours, mark and heading, a paragraph that must already be HTML, and the site
 * as a script string for the button. success_page passes a fixed paragraph. failure_page passes
 * either a fixed fallback or the caller's message after html_escape, so every paragraph reaching
 * the template is HTML.
 */
#include "auth_server/auth_pages.hpp"

#include <nlohmann/json.hpp>

namespace velbrook::auth_server {
namespace {

// The pieces that differ between the two outcomes. Every field is inserted into the CSS or HTML
// without escaping, so each must stay plain literal text that fits its spot.
struct PageLook {
  std::string_view title;
  std::string_view accent;      // hex colour
  std::string_view accent_rgb;  // the same colour as "r, g, b" for the shadows
  std::string_view hover;
  std::string_view mark;
  std::string_view heading;
};

// accent_rgb must spell the same colour as accent: #10b981 is 0x10, 0xb9, 0x81, that is 16, 185,
// 129.
constexpr PageLook kSuccessLook{"Authorization Successful",       "#10b981", "16, 185, 129", "#059669", "\u2713",
                                "\u2705 Authorization Successful"};
constexpr PageLook kFailureLook{"Authorization Failed",       "#ef4444", "239, 68, 68", "#dc2626", "\u2717",
                                "\u274C Authorization Failed"};

// The page's own words when the service gave no message; the sign-in dialog says it in the user's language.
constexpr std::string_view kNoMessageParagraph =
    "The sign-in did not complete. Please go back to Velbrook and try again.";

// The site as a script string literal; "</" is broken up so it cannot end the script element.
std::string script_string(std::string_view text) {
  // dump() yields a double-quoted JSON string with quotes, backslashes and control characters
  // escaped, which a script also reads as a string literal.
  std::string literal = nlohmann::json(std::string(text)).dump();
  // Each match becomes three characters, so the search resumes past them. For the text a</b the
  // literal "a</b" turns into "a<\/b", which a script still reads as a</b.
  for (std::size_t at = literal.find("</"); at != std::string::npos; at = literal.find("</", at + 3))
    literal.replace(at, 2, "<\\/");
  return literal;
}

// paragraph_html is inserted verbatim, so callers pass only fixed text or html_escape output.
// Everything else comes from the look constants and script_string.
std::string render_page(const PageLook& look, std::string_view paragraph_html, std::string_view website) {
  const std::string accent(look.accent), rgb(look.accent_rgb);
  std::string page;
  page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n";
  page += "    <meta charset=\"UTF-8\">\n";
  page += "    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n";
  page += "    <title>" + std::string(look.title) + "</title>\n";
  page += "    <style>\n";
  page += "        * { margin: 0; padding: 0; box-sizing: border-box; }\n";
  page +=
      "        body { font-family: -apple-system, BlinkMacSystemFont, 'Segoe UI', 'PingFang SC', 'Hiragino Sans GB', "
      "'Microsoft YaHei', 'Helvetica Neue', Helvetica, Arial, sans-serif; background: linear-gradient(135deg, "
      "#1e293b 0%, #0f172a 100%); min-height: 100vh; display: flex; align-items: center; justify-content: center; "
      "color: #e2e8f0; }\n";
  page += "        .container { text-align: center; max-width: 400px; padding: 2rem; }\n";
  // The rgb form of the accent feeds the 0.3 and 0.4 alpha shadows, which a hex colour could not
  // carry inside rgba().
  page += "        .icon { width: 80px; height: 80px; background: " + accent +
          "; border-radius: 50%; display: flex; align-items: center; justify-content: center; margin: 0 auto 1.5rem; "
          "box-shadow: 0 10px 25px rgba(" +
          rgb + ", 0.3); }\n";
  page += "        .icon::before { content: '" + std::string(look.mark) +
          "'; font-size: 2.5rem; color: white; font-weight: bold; }\n";
  page += "        h1 { font-size: 1.5rem; font-weight: 600; margin-bottom: 0.5rem; color: #f8fafc; }\n";
  page += "        p { color: #94a3b8; margin-bottom: 2rem; line-height: 1.6; overflow-wrap: anywhere; }\n";
  page += "        .button { background: " + accent +
          "; color: white; border: none; padding: 0.75rem 2rem; border-radius: 0.5rem; font-size: 1rem; "
          "font-weight: 500; cursor: pointer; transition: all 0.2s; text-decoration: none; display: inline-block; }\n";
  page += "        .button:hover { background: " + std::string(look.hover) +
          "; transform: translateY(-1px); box-shadow: 0 4px 12px rgba(" + rgb + ", 0.4); }\n";
  page +=
      "        @media (max-width: 480px) { .container { padding: 1rem; } h1 { font-size: 1.25rem; } "
      ".icon { width: 60px; height: 60px; } .icon::before { font-size: 2rem; } }\n";
  page += "    </style>\n</head>\n<body>\n";
  page += "    <div class=\"container\">\n";
  page += "        <div class=\"icon\"></div>\n";
  page += "        <h1>" + std::string(look.heading) + "</h1>\n";
  page += "        <p>" + std::string(paragraph_html) + "</p>\n";
  page += "        <button class=\"button\" onclick=\"openWebsite()\">Back to website</button>\n";
  page += "    </div>\n";
  page += "    <script>\n";
  page += "        function openWebsite() { window.location.href = " + script_string(website) + "; }\n";
  page += "    </script>\n</body>\n</html>\n";
  return page;
}

}  // namespace

// Works byte by byte, and UTF-8 lead and continuation bytes are all 0x80 or above, so multi-byte
// characters pass through unchanged. The reserve is only a start: each escaped character grows the
// output by up to five bytes.
std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string success_page(std::string_view website) {
  return render_page(kSuccessLook,
                     "You have successfully authorized your Google account. Please open the Velbrook software.",
                     website);
}

std::string failure_page(std::string_view website, std::string_view message) {
  // An empty message and no message look alike here. Both get the fixed fallback paragraph rather
  // than an empty one.
  if (message.empty()) return render_page(kFailureLook, kNoMessageParagraph, website);
  return render_page(kFailureLook, html_escape(message), website);
}

}  // namespace velbrook::auth_server
