#pragma once
// Typed remote calls. Each call of the game is declared once, in its
// subsystem's table, with its wire name, its argument types in order, its
// default target and who may send it:
//
//   inline constexpr net::RemoteCall<net::PeerRef, int32_t> kSpawnPrefab{
//       "spawnPrefab", net::CallTarget::Peer, net::Sender::Master};
//
// Game code sends and answers calls only through these declarations, so a
// wrong argument count or type does not compile. The wire form stays a call
// by name with tagged values; a call that arrives with another shape (a peer
// on another build, or a hostile one) is dropped with one log line.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "net/net_view.h"
#include "net/value.h"

namespace net {

// Who may send a call; a call from anyone else is ignored with a log line.
using Sender = NetView::From;

// The C++ types a call argument may have, each with exactly one wire tag.
template <class T>
struct WireArg;
template <>
struct WireArg<uint8_t> {
  static Value wrap(uint8_t v) { return Value::u8(v); }
};
template <>
struct WireArg<int16_t> {
  static Value wrap(int16_t v) { return Value::i16(v); }
};
template <>
struct WireArg<int32_t> {
  static Value wrap(int32_t v) { return Value::i32(v); }
};
template <>
struct WireArg<float> {
  static Value wrap(float v) { return Value::f32(v); }
};
template <>
struct WireArg<bool> {
  static Value wrap(bool v) { return Value::boolean(v); }
};
template <>
struct WireArg<std::string> {
  static Value wrap(std::string v) { return Value::text(std::move(v)); }
};
template <>
struct WireArg<std::vector<int16_t>> {
  static Value wrap(std::vector<int16_t> v) { return Value::i16Array(std::move(v)); }
};
template <>
struct WireArg<std::vector<int32_t>> {
  static Value wrap(std::vector<int32_t> v) { return Value::i32Array(std::move(v)); }
};
template <>
struct WireArg<glm::vec3> {
  static Value wrap(glm::vec3 v) { return Value::vec3(v); }
};
template <>
struct WireArg<glm::quat> {
  static Value wrap(glm::quat v) { return Value::quat(v); }
};
template <>
struct WireArg<PeerRef> {
  static Value wrap(PeerRef v) { return Value::peer(v.number); }
};

template <class T>
concept WireArgType = requires(T v) {
  { WireArg<T>::wrap(v) } -> std::same_as<Value>;
};

// One remote call's declaration.
template <WireArgType... Args>
struct RemoteCall {
  std::string_view name;
  CallTarget target = CallTarget::All;
  Sender from = Sender::Anyone;
  static constexpr size_t arity = sizeof...(Args);
};

namespace detail {
std::string describeShape(const std::vector<Value>& args);
template <class... Args>
std::string expectedShape();
template <class... Args>
std::string expectedShape() {
  std::vector<Value> sample{WireArg<Args>::wrap(Args{})...};
  return describeShape(sample);
}
template <class... Args, size_t... I>
std::optional<std::tuple<Args...>> unpack(const std::vector<Value>& args, std::index_sequence<I...>) {
  if (args.size() != sizeof...(Args)) return std::nullopt;
  if (!(args[I].get<Args>() && ...)) return std::nullopt;
  return std::tuple<Args...>{*args[I].get<Args>()...};
}
}  // namespace detail

// The values of a call's arguments as the declaration types them, or nothing
// when the call has another shape.
template <class... Args>
std::optional<std::tuple<Args...>> unpackCall(const RemoteCall<Args...>&, const std::vector<Value>& args) {
  return detail::unpack<Args...>(args, std::index_sequence_for<Args...>{});
}

// Sends the call to its declared target. Arguments must have the declared
// types exactly: no silent narrowing of an int into an i16.
template <class... Args, class... Given>
  requires(sizeof...(Args) == sizeof...(Given) && (std::same_as<std::remove_cvref_t<Given>, Args> && ...))
bool send(NetView& view, const RemoteCall<Args...>& call, Given&&... args) {
  return view.rpc(std::string(call.name), call.target, {WireArg<Args>::wrap(std::forward<Given>(args))...});
}

// Sends the call to another target than its declared one, for a call that
// one sender runs at once and another relays through the server (one peer: sendTo).
template <class... Args, class... Given>
  requires(sizeof...(Args) == sizeof...(Given) && (std::same_as<std::remove_cvref_t<Given>, Args> && ...))
bool send(NetView& view, CallTarget target, const RemoteCall<Args...>& call, Given&&... args) {
  return view.rpc(std::string(call.name), target, {WireArg<Args>::wrap(std::forward<Given>(args))...});
}

// Sends the call to one peer, whatever its declared target.
template <class... Args, class... Given>
  requires(sizeof...(Args) == sizeof...(Given) && (std::same_as<std::remove_cvref_t<Given>, Args> && ...))
bool sendTo(NetView& view, PeerNumber peer, const RemoteCall<Args...>& call, Given&&... args) {
  return view.rpc(std::string(call.name), CallTarget::Peer, {WireArg<Args>::wrap(std::forward<Given>(args))...},
                  peer);
}

// Answers the call on this view. The handler takes the declared arguments,
// optionally after the sender's number: f(args...) or f(PeerNumber, args...).
template <class... Args, class F>
  requires(std::is_invocable_v<F&, const Args&...> || std::is_invocable_v<F&, PeerNumber, const Args&...>)
void handle(NetView& view, const RemoteCall<Args...>& call, F handler) {
  std::string name(call.name);
  view.onRpc(
      name,
      [&view, name, handler = std::move(handler)](const IncomingCall& in) mutable {
        auto values = detail::unpack<Args...>(in.args, std::index_sequence_for<Args...>{});
        if (!values) {
          view.world().log().warning("network: call " + name + " from peer " + std::to_string(in.sender) +
                                     " dropped: expected (" + detail::expectedShape<Args...>() + "), got (" +
                                     detail::describeShape(in.args) + ")");
          return;
        }
        std::apply(
            [&](const Args&... a) {
              if constexpr (std::is_invocable_v<F&, PeerNumber, const Args&...>)
                handler(in.sender, a...);
              else
                handler(a...);
            },
            *values);
      },
      call.from);
}

}  // namespace net
