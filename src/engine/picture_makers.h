#pragma once
// How the subject of each picture widget is drawn: a maker builds the
// subject, lit shapes and a main camera looking at them, into a world of its
// own that the window draws once into the picture and then drops.

#include <functional>
#include <map>
#include <string>

namespace engine {

class World;

struct PictureMakers {
  std::map<std::string, std::function<void(World& scratch)>, std::less<>> bySubject;
};

}  // namespace engine
