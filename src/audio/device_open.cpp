// Opening and closing OpenAL devices for the device backend.
#include <cstdio>
#include <string>

#include "audio/device_server.h"
#include "audio/device_state.h"

namespace audio {

namespace detail {

// Skips the switch when this context is already current, as it is called before nearly every
// operation.
void DeviceState::makeCurrent() const {
  if (context && alcGetCurrentContext() != context) alcMakeContextCurrent(context);
}

// Releases things in order of dependence: sources, the buffers they play, the context, then the
// device. It also cleans up after a failed opening, where there may be a device without a context,
// or neither.
DeviceState::~DeviceState() {
  if (context) {
    makeCurrent();
    // Sources still held by voices join the free ones, so one loop deletes them all.
    for (auto& [voice, source] : voices) freeSources.push_back(source);
    for (ALuint source : freeSources) {
      alSourceStop(source);
      // OpenAL refuses to delete a buffer that is still attached to a source, so each source lets
      // go of its buffer first.
      alSourcei(source, AL_BUFFER, 0);
      alDeleteSources(1, &source);
    }
    for (ALuint buffer : buffers)
      if (buffer) alDeleteBuffers(1, &buffer);
    // A context must not be current when it is destroyed.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
  }
  if (device) alcCloseDevice(device);
}

}  // namespace detail

namespace {

// Pads to four digits: 40964 becomes "0xA004".
std::string hex(int code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(code));
  return text;
}

// Gives the opened device a current context; false, with the reason, when it has none.
bool startContext(detail::DeviceState& state, const ALCint* attributes, std::string& whyNot) {
  state.context = alcCreateContext(state.device, attributes);
  if (!state.context) {
    whyNot = "the sound device gave no context (error " + hex(alcGetError(state.device)) + ")";
    return false;
  }
  state.makeCurrent();
  // With the roll-off factor of 1 that positional voices use, a near distance of 2 heard from 8
  // away gives a gain of 2 / 8, or a quarter.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  return true;
}

}  // namespace

std::unique_ptr<DeviceAudioServer> DeviceAudioServer::open(const std::string& deviceName, std::string& whyNot) {
  auto state = std::make_unique<detail::DeviceState>();
  state->device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
  if (!state->device) {
    whyNot = deviceName.empty() ? "no sound device could be opened"
                                : "the sound device \"" + deviceName + "\" could not be opened";
    return nullptr;
  }
  // Returning here destroys the state, which closes the device opened above.
  if (!startContext(*state, nullptr, whyNot)) return nullptr;
  return std::unique_ptr<DeviceAudioServer>(new DeviceAudioServer(std::move(state)));
}

std::unique_ptr<DeviceAudioServer> DeviceAudioServer::openLoopback(int sampleRate, std::string& whyNot) {
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    whyNot = "this OpenAL has no loopback devices";
    return nullptr;
  }
  // Loopback functions belong to an extension, so they are looked up at run time instead of being
  // linked.
  auto openLoop = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto state = std::make_unique<detail::DeviceState>();
  state->render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  state->device = openLoop ? openLoop(nullptr) : nullptr;
  if (!state->device || !state->render) {
    whyNot = "no loopback device could be opened";
    return nullptr;
  }
  // advanceBackend turns seconds into frames with this rate; it must match the frequency asked of
  // the context below.
  state->sampleRate = sampleRate;
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                               ALC_FREQUENCY, sampleRate, ALC_HRTF_SOFT, ALC_FALSE, 0};
  if (!startContext(*state, attributes, whyNot)) return nullptr;
  return std::unique_ptr<DeviceAudioServer>(new DeviceAudioServer(std::move(state)));
}

DeviceAudioServer::DeviceAudioServer(std::unique_ptr<detail::DeviceState> state) : state_(std::move(state)) {}

// Defined here because the header only declares DeviceState, and unique_ptr needs the whole type
// to delete it.
DeviceAudioServer::~DeviceAudioServer() = default;

}  // namespace audio
