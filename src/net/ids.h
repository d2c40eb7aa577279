#pragma once
// The numbers that name peers and views, for code that only passes them on:
// a header that names a peer or a view needs this, not the room client.

#include <climits>
#include <cstdint>

namespace net {

// The lowest free one (1, 2, 3 ...) as a peer enters a room; 0 is "nobody" / "the room".
using PeerNumber = int32_t;
// A view's number, the same on every peer: it is how calls and streams find their object.
using ViewId = int32_t;

// View ids: peer n allocates its objects' views from n * kViewsPerPeer + 1 up to
// (n + 1) * kViewsPerPeer - 1; ids 1 .. kViewsPerPeer - 1 are scene views, fixed
// in the scene and the same on every peer.
inline constexpr ViewId kViewsPerPeer = 1000;
inline constexpr PeerNumber kMaxPeerNumber = INT32_MAX / kViewsPerPeer - 1;
inline bool isSceneViewId(ViewId id) { return id > 0 && id < kViewsPerPeer; }
inline PeerNumber viewIdAllocator(ViewId id) { return id / kViewsPerPeer; }

}  // namespace net
