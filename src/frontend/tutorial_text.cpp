/*
 * Joins the current device's controls and the common part with a line break, checking again on
 * every frame.
 */
#include "frontend/tutorial_text.h"

#include "engine/input.h"

namespace frontend {

const std::string& TutorialText::controlsFor(engine::PlayDevice device) const {
  switch (device) {
    case engine::PlayDevice::KeysAndMouse: return keysAndMouse;
    case engine::PlayDevice::Controller: return controller;
    case engine::PlayDevice::Touch: break;
  }
  return touch;
}

void TutorialText::show() {
  if (!text) return;
  const std::string shown = controlsFor(world().system<engine::Input>().device) + "\n" + common;
  // Runs every frame, so the widget is written only on a change.
  if (text->text != shown) text->text = shown;
}

}  // namespace frontend
