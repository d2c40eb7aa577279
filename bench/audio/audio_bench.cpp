// Start-up cost of the synthesised sounds (the whole library should stay
// well under 50 ms in Release) and the per-frame cost of the recorder with
// a match's worth of overlapping one-shots.
#include <benchmark/benchmark.h>

#include "audio/recording_server.h"
#include "audio/sound_library.h"

namespace {

void SynthesizeLibrary(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(audio::synthesizeLibrary());
}
BENCHMARK(SynthesizeLibrary)->Unit(benchmark::kMillisecond);

void SynthesizeEffects(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& recipe : audio::effectRecipes()) benchmark::DoNotOptimize(audio::synthesize(recipe));
}
BENCHMARK(SynthesizeEffects)->Unit(benchmark::kMillisecond);

void SynthesizeMusic(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& recipe : audio::musicRecipes()) benchmark::DoNotOptimize(audio::synthesize(recipe));
}
BENCHMARK(SynthesizeMusic)->Unit(benchmark::kMillisecond);

// What a new world pays for its sounds once the process has made them.
void LoadLibraryIntoAWorldsServer(benchmark::State& state) {
  audio::synthesizedLibrary();
  for (auto _ : state) {
    audio::RecordingAudioServer server;
    audio::loadSoundLibrary(server);
    benchmark::DoNotOptimize(server.findClip("hit"));
  }
}
BENCHMARK(LoadLibraryIntoAWorldsServer)->Unit(benchmark::kMillisecond);

// A frame with 20 shots started and about 100 voices sounding.
void RecorderFrame(benchmark::State& state) {
  audio::RecordingAudioServer server;
  audio::loadSoundLibrary(server);
  audio::ClipId shot = server.findClip("shot0");
  audio::VoiceSettings s;
  s.positional = true;
  for (auto _ : state) {
    for (int i = 0; i < 20; ++i) {
      s.position = {static_cast<float>(i), 0, 0};
      benchmark::DoNotOptimize(server.play(shot, s));
    }
    server.advance(1.0 / 60.0);
  }
}
BENCHMARK(RecorderFrame);

}  // namespace
