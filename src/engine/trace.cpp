/*
 * Turns a game event into one JSON line for the file and passes the raw event to the listener; the
 * free function does neither when the world's Trace has no file or listener.
 */
#include "engine/trace.h"

#include <cmath>

#include "engine/world.h"

namespace engine {

void Trace::write(double gameTime, const std::string& event, const nlohmann::ordered_json& fields) {
  if (listener_) listener_(gameTime, event, fields);
  if (!file_) return;
  nlohmann::ordered_json line;
  line["t"] = std::round(gameTime * 1000.0) / 1000.0;
  line["peer"] = peer;
  line["client"] = client;
  line["ev"] = event;
  // A field called "t", "peer", "client" or "ev" replaces the value set above.
  for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  std::string text = line.dump() + "\n";
  std::fwrite(text.data(), 1, text.size(), file_.get());
}

void trace(World& world, const std::string& event, const nlohmann::ordered_json& fields) {
  Trace& t = world.statics<Trace>();
  if (t.enabled()) t.write(world.time().timeExact(), event, fields);
}

}  // namespace engine
