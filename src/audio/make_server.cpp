/*
 * Asks the opener for a device when one is wanted and otherwise, or when that fails, hands out a
 * fresh recorder, so the caller always gets a server.
 */
#include "audio/make_server.h"

#include "audio/device_server.h"
#include "audio/recording_server.h"

namespace audio {

std::unique_ptr<AudioServer> openDefaultDevice(std::string& whyNot) { return DeviceAudioServer::open("", whyNot); }

std::unique_ptr<AudioServer> makeAudioServer(bool preferDevice, engine::Log& log, const DeviceOpener& openDevice) {
  // An empty opener skips the device without a warning.
  if (preferDevice && openDevice) {
    std::string whyNot;
    if (auto device = openDevice(whyNot)) return device;
    if (whyNot.empty()) whyNot = "no reason given";
    log.warning("Audio: " + whyNot + "; sounds are recorded, not played");
  }
  return std::make_unique<RecordingAudioServer>();
}

}  // namespace audio
