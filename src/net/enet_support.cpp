#include "net/enet_support.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <cstdlib>
#include <mutex>

#include "net/retransmission.h"

namespace net {

bool startEnet() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    started = enet_initialize() == 0;
    if (started) std::atexit(enet_deinitialize);
  });
  return started;
}

namespace {

// ENet gives up on a peer when a command times out while its wait has
// reached roundTripTimeoutLimit (timeoutLimit times its first wait, reached
// after log2(timeoutLimit) doublings) and nothing was acknowledged for
// timeoutMinimum; or when nothing was for timeoutMaximum. A capped wait
// never reaches that limit, which would leave only the second rule (30 s of
// silence). So once a command has been sent as often as ENet's doubling
// takes to reach the limit, its limit is lowered to its wait: the peer is
// given up after as many unanswered sends as ENet makes (each sooner) and,
// as in ENet, never before timeoutMinimum without an acknowledgement.
void bound(ENetPeer& peer, ENetOutgoingCommand& command, uint32_t capMs) {
  if (command.roundTripTimeout <= capMs) return;
  command.roundTripTimeout = capMs;
  const uint32_t doublings = command.sendAttempts > 0 ? command.sendAttempts - 1u : 0u;
  const bool enetAtItsLimit = doublings >= 31 || (uint64_t{1} << doublings) >= peer.timeoutLimit;
  if (enetAtItsLimit && command.roundTripTimeoutLimit > capMs) command.roundTripTimeoutLimit = capMs;
}

}  // namespace

void boundRetransmissionWaits(ENetPeer& peer) {
  if (peer.state != ENET_PEER_STATE_CONNECTED && peer.state != ENET_PEER_STATE_DISCONNECT_LATER) return;
  const uint32_t capMs = RetransmissionPolicy::capMs(peer.roundTripTime, peer.roundTripTimeVariance);
  // A command that timed out but could not go again yet waits at the head of
  // the outgoing queue, keeping its doubled wait for its next send.
  ENetList* waiting = &peer.outgoingCommands;
  for (ENetListIterator it = enet_list_begin(waiting); it != enet_list_end(waiting); it = enet_list_next(it)) {
    auto& command = *reinterpret_cast<ENetOutgoingCommand*>(it);
    if (command.sendAttempts == 0) break;
    bound(peer, command, capMs);
  }
  // ENet checks timeouts only from nextTimeout on, which it set from the
  // doubled wait: it is brought forward to the earliest bounded one.
  ENetList* sent = &peer.sentReliableCommands;
  bool any = false;
  uint32_t next = 0;
  for (ENetListIterator it = enet_list_begin(sent); it != enet_list_end(sent); it = enet_list_next(it)) {
    auto& command = *reinterpret_cast<ENetOutgoingCommand*>(it);
    bound(peer, command, capMs);
    const uint32_t due = command.sentTime + command.roundTripTimeout;
    if (!any || ENET_TIME_LESS(due, next)) next = due;
    any = true;
  }
  if (any && ENET_TIME_LESS(next, peer.nextTimeout)) peer.nextTimeout = next;
}

void boundRetransmissionWaits(ENetHost* host) {
  if (!host) return;
  for (size_t i = 0; i < host->peerCount; ++i) boundRetransmissionWaits(host->peers[i]);
}

}  // namespace net
