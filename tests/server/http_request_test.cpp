// Reading a request head within the HTTP port's limits: what is taken, what
// waits for more, and what is refused before it can grow.
#include <gtest/gtest.h>

#include "server/http_request.h"

namespace server {
namespace {

using State = HttpHead::State;

// Limits low enough for short inputs to pass them. The row with headers A to D takes only 42
// bytes, so it is the count of 3 that refuses it, not the 120 bytes.
HttpLimits small() {
  HttpLimits l;
  l.maxHeaders = 3;
  l.maxHeaderBytes = 120;
  return l;
}

TEST(HttpHead, ReadsWhatTheRoutesNeed) {
  struct Case {
    // The four fields from method on matter only in Complete rows; the loop skips them for the
    // other states, where they are just filler.
    const char* input;
    State state;
    const char* method;
    const char* path;
    bool keepAlive;
    size_t contentLength;
  };
  const Case cases[] = {
      {"GET /health HTTP/1.1\r\nHost: x\r\n\r\n", State::Complete, "GET", "/health", true, 0},
      {"GET /metrics?x=1 HTTP/1.1\r\nConnection: close\r\n\r\n", State::Complete, "GET", "/metrics", false, 0},
      {"GET / HTTP/1.0\r\n\r\n", State::Complete, "GET", "/", false, 0},
      {"GET / HTTP/1.0\r\nconnection: Keep-Alive\r\n\r\n", State::Complete, "GET", "/", true, 0},
      {"GET /config HTTP/1.1\nHost: x\n\n", State::Complete, "GET", "/config", true, 0},  // bare line feeds
      {"POST /config HTTP/1.1\r\nContent-Length: 600000000\r\n\r\n", State::Complete, "POST", "/config", true,
       600000000},
      {"GET /health HTTP/1.1\r\nHost: x\r\n", State::Incomplete, "", "", false, 0},
      {"GET /hea", State::Incomplete, "", "", false, 0},
      {"", State::Incomplete, "", "", false, 0},
      {"GET /health HTTP/2\r\n\r\n", State::Malformed, "", "", false, 0},
      {"GET health HTTP/1.1\r\n\r\n", State::Malformed, "", "", false, 0},
      {"GET /health HTTP/1.1\r\nno colon\r\n\r\n", State::Malformed, "", "", false, 0},
      {"GET / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", State::Malformed, "", "", false, 0},
      {"GET / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", State::Malformed, "", "", false, 0},
      {"GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\n\r\n", State::TooLarge, "", "", false, 0},
  };
  for (const Case& c : cases) {
    const HttpHead h = readHttpHead(c.input, small());
    // The state is asserted, not expected: a wrong one ends the test at that row, as the other
    // fields would mean nothing.
    ASSERT_EQ(h.state, c.state) << c.input;
    if (c.state != State::Complete) continue;
    EXPECT_EQ(h.method, c.method) << c.input;
    EXPECT_EQ(h.path, c.path) << c.input;
    EXPECT_EQ(h.keepAlive, c.keepAlive) << c.input;
    EXPECT_EQ(h.contentLength, c.contentLength) << c.input;
    // Each Complete input ends at its blank line, so the head is the whole string. The POST row
    // declares 600000000 bytes of body, yet its head is complete without them and headBytes leaves
    // them out.
    EXPECT_EQ(h.headBytes, std::string(c.input).size()) << c.input;
  }
}

// Endless or endlessly long header lines are refused as soon as they pass
// the limit, before the blank line that would end them ever comes.
TEST(HttpHead, AHeadOverItsLimitsIsRefusedBeforeItEnds) {
  const HttpLimits l = small();
  // The request line takes 16 bytes and each header 6, so the loop stops after 18 headers at 124
  // bytes, past the 120 allowed and with no blank line.
  std::string endless = "GET / HTTP/1.1\r\n";
  while (endless.size() <= l.maxHeaderBytes) endless += "X: y\r\n";
  EXPECT_EQ(readHttpHead(endless, l).state, State::TooLarge);
  // A single header of 139 bytes in all with no line end: the count of headers cannot refuse this
  // one, only the bytes can.
  const std::string oneLongLine = "GET / HTTP/1.1\r\nX: " + std::string(l.maxHeaderBytes, 'y');
  EXPECT_EQ(readHttpHead(oneLongLine, l).state, State::TooLarge);
  // Here not even the request line ends; 121 bytes are enough to refuse it.
  EXPECT_EQ(readHttpHead(std::string(l.maxHeaderBytes + 1, 'G'), l).state, State::TooLarge);

  const HttpHead rest = readHttpHead("GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n", l);
  EXPECT_EQ(rest.path, "/a");
  // The 15 characters of the request line and two CRLF pairs make 19, so the next request starts
  // at byte 19.
  EXPECT_EQ(rest.headBytes, 19u) << "a second request behind it stays for later";
  EXPECT_TRUE(readHttpHead("GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", l).chunked);
}

}  // namespace
}  // namespace server
