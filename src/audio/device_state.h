#pragma once
// What a DeviceAudioServer holds of OpenAL: the device, its context, the
// clips' buffers and the sources. Private to the device backend's files.

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <unordered_map>
#include <vector>

namespace audio::detail {

struct DeviceState {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  // Set on a loopback device only: mixes frames into memory.
  LPALCRENDERSAMPLESSOFT render = nullptr;
  int sampleRate = 0;
  double pendingFrames = 0;  // the part of a frame left over from the last advance
  std::vector<float> mixed;

  std::vector<ALuint> buffers;  // clip id n uses buffers[n - 1]; 0 when its upload failed
  std::vector<ALuint> freeSources;
  int sourceCount = 0;
  std::unordered_map<uint32_t, ALuint> voices;  // voice id -> its source

  DeviceState() = default;
  DeviceState(const DeviceState&) = delete;
  DeviceState& operator=(const DeviceState&) = delete;
  ~DeviceState();

  // OpenAL speaks to one current context per process; every call through
  // this state makes its own context current first.
  void makeCurrent() const;
};

}  // namespace audio::detail
