#pragma once
// The operations endpoints of the HTTP port: GET /health (200 while every
// shard services, 503 otherwise) and GET /metrics (Prometheus text). They are
// added to whichever HTTP server the program runs, so they can share one port
// with other services.

namespace httplib {
class Server;
}

namespace server {

class MetricsRegistry;
class ServiceHealth;

// Both must outlive the server's last request.
void addOperationsRoutes(httplib::Server& http, const MetricsRegistry& metrics, const ServiceHealth& health);

}  // namespace server
