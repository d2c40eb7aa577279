#include "net/offline_transport.h"

namespace net {

namespace {
constexpr size_t kServerLogLines = 64;  // what an offline server says is never read; keep little of it
}  // namespace

OfflineTransport::OfflineTransport(std::function<double()> clock)
    : clock_(std::move(clock)), core_(serverLog_), network_(core_), end_(network_.makeClient()) {
  serverLog_.setCapacity(kServerLogLines);
  core_.setRandomJoinMakesRoom(kRoomName);
}

OfflineTransport::~OfflineTransport() = default;

void OfflineTransport::open() {
  end_->open();
  deliver();
}

void OfflineTransport::send(Channel channel, Packet packet) {
  end_->send(channel, std::move(packet));
  deliver();
}

void OfflineTransport::close() {
  end_->close();
  deliver();
}

// With no delay set, one loopback step of no time carries everything that is
// waiting both ways; the server reads the client's clock first.
void OfflineTransport::deliver() {
  core_.tick(clock_());
  network_.step(0.0);
}

}  // namespace net
