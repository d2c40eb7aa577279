#pragma once
// The operations endpoints: GET /health (200 while every shard services and
// every other check passes, 503 otherwise) and GET /metrics (Prometheus
// text). They are added to whichever HTTP port the program runs, so that
// metrics may be served on an inside address apart from the rest.

namespace server {

class HttpRoutes;
class MetricsRegistry;
class ServiceHealth;

// Each must outlive the port's last request.
void addHealthRoute(HttpRoutes& routes, const ServiceHealth& health);
void addMetricsRoute(HttpRoutes& routes, const MetricsRegistry& metrics);

}  // namespace server
