#pragma once
// Chooses the audio backend. Headless runs ask for no device and get the
// recorder without a word; the window client asks for one and gets it when a
// device opens, else the recorder and one warning saying why.

#include <functional>
#include <memory>
#include <string>

#include "audio/audio_server.h"
#include "engine/log.h"

namespace audio {

// Opens a sound device; null, with the reason in whyNot, when none opens.
using DeviceOpener = std::function<std::unique_ptr<AudioServer>(std::string& whyNot)>;

// The system's default output device through OpenAL.
std::unique_ptr<AudioServer> openDefaultDevice(std::string& whyNot);

std::unique_ptr<AudioServer> makeAudioServer(bool preferDevice, engine::Log& log,
                                             const DeviceOpener& openDevice = openDefaultDevice);

}  // namespace audio
