/*
 * Turns the component's values into voices on the world's audio server and keeps their handles.
 * Each play() replaces the one voice in voice_, while one-shots gather in oneShots_ and may
 * overlap; stop() ends both kinds. The values are read when a voice starts, so changing a field
 * later does not alter one already sounding.
 */
#include "audio/sound_player.h"

#include "audio/audio_system.h"
#include "engine/world.h"

namespace audio {

AudioServer& SoundPlayer::server() const { return world().system<AudioSystem>().server(); }

VoiceSettings SoundPlayer::settings() const {
  VoiceSettings s;
  s.positional = positional;
  s.position = transform().position();
  s.pitch = pitch;
  s.volume = volume;
  s.loop = loop;
  s.nearDistance = nearDistance;
  s.farDistance = farDistance;
  return s;
}

void SoundPlayer::play() {
  if (!isLive()) return;
  AudioServer& audio = server();
  audio.stop(voice_);
  voice_ = audio.play(clip, settings());
}

void SoundPlayer::playOneShot(ClipId oneShot, float volumeScale) {
  if (!isLive()) return;
  AudioServer& audio = server();
  // Finished one-shots are dropped first, or the list would grow with every call until stop().
  std::erase_if(oneShots_, [&](VoiceId v) { return !audio.isPlaying(v); });
  VoiceSettings s = settings();
  s.volume *= volumeScale;
  s.loop = false;
  if (VoiceId v = audio.play(oneShot, s)) oneShots_.push_back(v);
}

void SoundPlayer::stop() {
  // Disabling the player also leads here, so a world without an audio system is accepted, whereas
  // server() relies on having one.
  auto* system = world().findSystem<AudioSystem>();
  if (!system) return;
  system->server().stop(voice_);
  for (VoiceId v : oneShots_) system->server().stop(v);
  voice_ = {};
  oneShots_.clear();
}

bool SoundPlayer::isPlaying() const {
  auto* system = world().findSystem<AudioSystem>();
  return system && system->server().isPlaying(voice_);
}

}  // namespace audio
