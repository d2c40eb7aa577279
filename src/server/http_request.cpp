/*
 * Parses a request head from the bytes received so far and keeps no state between calls, so a
 * caller with an incomplete head calls again with more input. readHttpHead cuts the input into
 * lines, gives the first to readRequestLine and the rest to readHeader, and stops at the blank
 * line. The limits are checked before a line is parsed, so an endless line or header list ends
 * early.
 */
#include "server/http_request.h"

#include <algorithm>
#include <charconv>

namespace server {

namespace {

// The sizes are compared first because std::equal would otherwise read past a shorter b. The casts
// matter: tolower is undefined for negative char values.
bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Finds the word inside a list such as "keep-alive, Upgrade". Adding the sizes, rather than
// subtracting them, avoids wrapping below zero when the word is longer than the text.
bool containsNoCase(std::string_view text, std::string_view word) {
  for (size_t i = 0; i + word.size() <= text.size(); ++i) {
    if (equalsNoCase(text.substr(i, word.size()), word)) return true;
  }
  return false;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Space is excluded, so "Content-Length : 5" and a continuation line starting with a blank are
// both malformed. Bytes from 0x80 up fail whether char is signed or not.
bool isToken(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return c > 0x20 && c < 0x7f && c != ':' && c != '(' && c != ')' && c != '"' && c != ',';
  });
}

// "GET /path?query HTTP/1.1": false for anything else.
bool readRequestLine(std::string_view line, HttpHead& h, bool& http11) {
  // Splitting at the first and last space leaves extra spaces in the target, where they are
  // refused: "GET /a b HTTP/1.1" gives the target "/a b".
  const size_t first = line.find(' ');
  const size_t last = line.rfind(' ');
  if (first == std::string_view::npos || first == last) return false;
  const std::string_view method = line.substr(0, first);
  const std::string_view target = line.substr(first + 1, last - first - 1);
  const std::string_view version = line.substr(last + 1);
  if (!isToken(method) || target.empty() || target.front() != '/' || target.find(' ') != std::string_view::npos) {
    return false;
  }
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return false;
  http11 = version == "HTTP/1.1";
  h.method = std::string(method);
  // "/config?x=1" becomes "/config"; without a '?' find gives npos and substr keeps the whole
  // target.
  h.path = std::string(target.substr(0, target.find('?')));
  return true;
}

// One "Name: value" line; false when it is no such line or contradicts another.
bool readHeader(std::string_view line, HttpHead& h, bool& sawLength, std::string_view& connection) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || !isToken(line.substr(0, colon))) return false;
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = trimmed(line.substr(colon + 1));
  if (equalsNoCase(name, "content-length")) {
    size_t n = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    // The number must fill the whole value: "5, 5", "+5", an empty value and one too big for
    // size_t all fail.
    if (error != std::errc{} || end != value.data() + value.size() || value.empty()) return false;
    // A repeated length is accepted only if it agrees, so that the end of the body is never
    // ambiguous.
    if (sawLength && n != h.contentLength) return false;
    sawLength = true;
    h.contentLength = n;
  } else if (equalsNoCase(name, "transfer-encoding")) {
    h.chunked = true;  // whatever the coding, its length is not known before it is read
  } else if (equalsNoCase(name, "connection")) {
    connection = value;
  }
  return true;
}

// Starts from a fresh head, so fields filled before the failure do not reach the caller.
HttpHead ending(HttpHead::State state) {
  HttpHead h;
  h.state = state;
  return h;
}

}  // namespace

HttpHead readHttpHead(std::string_view input, const HttpLimits& limits) {
  HttpHead h;
  bool requestLine = false, http11 = false, sawLength = false;
  std::string_view connection;
  size_t headers = 0, pos = 0;
  while (true) {
    const size_t newline = input.find('\n', pos);
    const size_t lineEnd = newline == std::string_view::npos ? input.size() : newline + 1;
    // Checked before completeness: with a limit of 8192, 8192 bytes without a newline are
    // incomplete and 8193 are too large.
    if (lineEnd > limits.maxHeaderBytes) return ending(HttpHead::State::TooLarge);
    if (newline == std::string_view::npos) return ending(HttpHead::State::Incomplete);
    std::string_view line = input.substr(pos, newline - pos);
    // A bare newline also ends a line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = lineEnd;
    if (!requestLine) {
      if (!readRequestLine(line, h, http11)) return ending(HttpHead::State::Malformed);
      requestLine = true;
      continue;
    }
    if (line.empty()) break;
    // The blank line has already left the loop and is not counted; with a limit of 32 the 33rd
    // header is too many.
    if (++headers > limits.maxHeaders) return ending(HttpHead::State::TooLarge);
    if (!readHeader(line, h, sawLength, connection)) return ending(HttpHead::State::Malformed);
  }
  h.state = HttpHead::State::Complete;
  // pos is just past the blank line, where the body or the next request begins.
  h.headBytes = pos;
  // HTTP/1.1 keeps the connection unless told to close; HTTP/1.0 closes it unless asked to keep
  // it.
  h.keepAlive = http11 ? !containsNoCase(connection, "close") : containsNoCase(connection, "keep-alive");
  return h;
}

}  // namespace server
