/*
 * Registers two plain-text endpoints, health and metrics, whose answers are computed afresh for
 * each request from objects the handlers hold by reference.
 */
#include "server/ops_routes.h"

#include "server/http_routes.h"
#include "server/metrics.h"
#include "server/service_health.h"

namespace server {

void addHealthRoute(HttpRoutes& routes, const ServiceHealth& health) {
  routes.get("/health", [&health] {
    const ServiceHealth::Report r = health.check();
    // The body carries the report in both cases, so a failing probe also shows which check failed.
    return HttpAnswer{r.healthy ? 200 : 503, "text/plain; charset=utf-8", (r.healthy ? "ok\n" : "unhealthy\n") + r.text};
  });
}

void addMetricsRoute(HttpRoutes& routes, const MetricsRegistry& metrics) {
  routes.get("/metrics", [&metrics] { return HttpAnswer{200, MetricsRegistry::kContentType, metrics.render()}; });
}

}  // namespace server
