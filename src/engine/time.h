#pragma once
// The world's clock. Game time follows the time scale; real time does not.
// Headless runs feed a fixed frame time, so both are reproducible.

namespace engine {

class Time {
 public:
  // Seconds of one physics step.
  static constexpr double kFixedStep = 0.02;
  // Seconds of one frame in headless runs, tests and benchmarks (60 frames a
  // second), so that a seed gives the same run every time.
  static constexpr double kFixedFrame = 1.0 / 60.0;

  // Game time in seconds. Inside a physics step it reads the physics clock.
  float time() const { return static_cast<float>(inFixedStep_ ? fixedTime_ : time_); }
  double timeExact() const { return inFixedStep_ ? fixedTime_ : time_; }
  // Seconds of game time this frame (the physics step inside one).
  float delta() const { return static_cast<float>(inFixedStep_ ? fixedDelta_ : delta_); }
  float unscaledDelta() const { return static_cast<float>(unscaledDelta_); }
  float stepDelta() const { return static_cast<float>(fixedDelta_); }
  float stepTime() const { return static_cast<float>(fixedTime_); }
  float timeScale() const { return static_cast<float>(timeScale_); }
  void setTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
  int frameCount() const { return frameCount_; }
  // Seconds since the world started, whatever the time scale.
  double realSeconds() const { return realTime_; }
  bool inFixedStep() const { return inFixedStep_; }
  // Frames per second the game asks the window client for; 0 leaves it to the display.
  int requestedFrameRate() const { return requestedFrameRate_; }
  void requestFrameRate(int framesPerSecond) { requestedFrameRate_ = framesPerSecond < 0 ? 0 : framesPerSecond; }

 private:
  friend class World;
  double time_ = 0;
  double delta_ = 0;
  double unscaledDelta_ = 0;
  double fixedTime_ = 0;
  double fixedDelta_ = kFixedStep;
  double timeScale_ = 1;
  double realTime_ = 0;
  int frameCount_ = 0;
  int requestedFrameRate_ = 0;
  bool inFixedStep_ = false;
};

}  // namespace engine
