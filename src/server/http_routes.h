#pragma once
// The answers an HTTP port gives, by path. Every route is a GET without a
// body; its handler runs on the port's thread, so it must be quick and
// safe to call from there.

#include <functional>
#include <map>
#include <string>

namespace server {

struct HttpAnswer {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
};

class HttpRoutes {
 public:
  using Handler = std::function<HttpAnswer()>;
  // Before the port starts; the table is read without a lock afterwards.
  void get(const std::string& path, Handler handler) { routes_[path] = std::move(handler); }
  const Handler* find(const std::string& path) const {
    auto it = routes_.find(path);
    return it == routes_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, Handler> routes_;
};

}  // namespace server
