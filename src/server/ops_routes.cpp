/*
 * Answers health and metrics requests by asking the two objects afresh each time; the handlers
 * hold them by reference and keep nothing between requests.
 */
#include "server/ops_routes.h"

#include <httplib.h>

#include "server/metrics.h"
#include "server/service_health.h"

namespace server {

void addOperationsRoutes(httplib::Server& http, const MetricsRegistry& metrics, const ServiceHealth& health) {
  http.Get("/health", [&health](const httplib::Request&, httplib::Response& res) {
    // One report gives both status and text, so the two agree.
    const ServiceHealth::Report r = health.check();
    res.status = r.healthy ? 200 : 503;
    res.set_content((r.healthy ? "ok\n" : "unhealthy\n") + r.text, "text/plain; charset=utf-8");
  });
  http.Get("/metrics", [&metrics](const httplib::Request&, httplib::Response& res) {
    res.set_content(metrics.render(), MetricsRegistry::kContentType);
  });
}

}  // namespace server
