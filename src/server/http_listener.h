#pragma once
// A small HTTP/1.1 server for the port's few GET routes, on one thread that
// polls every connection without blocking. It is ours rather than
// cpp-httplib's server because that one gives each connection a pooled
// thread and bounds neither the accept queue, nor the connections held, nor
// the number of header lines: a few slow or idle clients took every thread,
// and endless headers took the memory of the room server that shares the
// process. Here every connection costs a socket and a buffer of at most
// the header limit, and no client can hold the thread.
//
// Least form: no chunked bodies, no HTTPS, pipelined requests read only once the answer before is sent.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/http_limits.h"
#include "server/http_request.h"
#include "server/http_routes.h"

namespace server {

class HttpListener {
 public:
  HttpListener(const HttpRoutes& routes, HttpLimits limits) : routes_(routes), limits_(limits) {}
  ~HttpListener();
  HttpListener(const HttpListener&) = delete;
  HttpListener& operator=(const HttpListener&) = delete;

  // Binds host:port (0: any free port) and starts its thread; false with the
  // reason in `why` when the address cannot be had.
  bool start(const std::string& host, int port, std::string& why);
  int port() const { return port_; }
  void stop();

  // What the port turned away, for the metrics.
  struct Tally {
    std::atomic<uint64_t> refusedForAddress{0}, pushedOut{0}, timedOut{0}, tooLarge{0}, malformed{0};
    std::atomic<uint64_t> open{0};
  };
  const Tally& tally() const { return tally_; }

 private:
  using Clock = std::chrono::steady_clock;
  struct Connection {
    std::string address;
    std::string in;
    std::string out;
    size_t sent = 0;
    HttpHead head;                // of the request being read, once headRead
    bool headRead = false;        // its body may still be on its way
    size_t bodyLeft = 0;          // of that body, to be skipped
    bool closeWhenSent = false;
    size_t answered = 0;
    Clock::time_point deadline;
    Clock::time_point waitingSince;  // accepted, or last answered: who is pushed out first
  };

  void run();
  void acceptSome(Clock::time_point now);
  bool admit(int fd, const std::string& address);
  void pushOutLongestWaiting();
  void readFrom(int fd, Connection& c, Clock::time_point now);
  void takeIn(Connection& c, Clock::time_point now);
  void respond(Connection& c, Clock::time_point now);
  void answer(Connection& c, const HttpAnswer& a, bool keepAlive, bool headOnly, Clock::time_point now);
  void writeTo(int fd, Connection& c, Clock::time_point now);
  void close(int fd);
  void closeExpired(Clock::time_point now);
  Clock::duration seconds(double s) const;

  const HttpRoutes& routes_;
  const HttpLimits limits_;
  int listenFd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::unordered_map<int, Connection> connections_;
  std::unordered_map<std::string, size_t> perAddress_;
  std::vector<int> closing_;  // closed once the pass over the connections is done
  Tally tally_;
};

}  // namespace server
