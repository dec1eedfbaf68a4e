#pragma once
// The bytes of every response: header blocks, the error page, the status reason
// phrases and the image content types. One request, one response, no
// Content-Length: the body ends when the connection closes.

#include <string>
#include <string_view>

inline constexpr std::string_view kPageCannotBeDisplayed = "The page cannot be displayed.";
inline constexpr std::string_view kContactAdministrator = "Contact your administrator.";

// Header blocks; each line ends with CR LF and the block with one more CR LF.
// "HTTP/1.1 200 OK", text/html: pages and the start page.
std::string PageHeader();
// "HTTP/1.0 200 OK", text/html: the wait page.
std::string PlainHeader();
// "HTTP/1.0 404 OK", text/html: the not-found answer.
std::string NotFoundHeader();
// "HTTP/1.0 403 Forbidden", text/html: the denial page.
std::string DenialHeader();
// "HTTP/1.1 200 OK" with `contentTypeLine` (see ImageContentTypeLine).
std::string ImageHeader(std::string_view contentTypeLine);
// "HTTP/1.1 302 OK", text/html, "Location: " + `target`.
std::string RedirectHeader(std::string_view target);

// The "Content-type: image/..." line for the full file path: each extension found
// anywhere in the upper-cased path, tested in the order JPG/JPEG, GIF, TIF/TIFF,
// PNG, replaces the choice so far; none found gives "Content-type: image/".
std::string ImageContentTypeLine(std::string_view fullPath);

// The fixed one-line error page around `title` and `message`.
std::string ErrorPage(std::string_view title, std::string_view message);

// The reason phrase of an HTTP status code, or `fallback` for a code the table
// does not hold (700 "Access denied" is the server's own).
std::string ReasonPhrase(int code, std::string_view fallback);

// Complete responses that the request thread sends itself.
std::string NotFoundAnswer(std::string_view text);
std::string WaitPage();
std::string DenialPage();
