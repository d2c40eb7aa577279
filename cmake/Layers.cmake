# Layering. Every folder under src/ is one library; includes may only point
# downwards (platform <- game <- content <- programs). The check runs at
# configure time so that a wrong include fails the build before compiling.

set(TORVANE_LAYER_platform engine physics navigation net audio render services)
set(TORVANE_LAYER_game connection combat progression bots pickups frontend garage scene)
set(TORVANE_LAYER_content content)
set(TORVANE_LAYER_programs app server sim)

function(torvane_layer_of folder out)
  foreach(layer platform game content programs)
    if(folder IN_LIST TORVANE_LAYER_${layer})
      set(${out} ${layer} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "src/${folder} belongs to no layer; add it to cmake/Layers.cmake")
endfunction()

function(torvane_layer_rank layer out)
  list(FIND "platform;game;content;programs" ${layer} rank)
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# Fails configuration when a file includes a header of a higher layer.
function(torvane_check_includes folder)
  torvane_layer_of(${folder} own_layer)
  torvane_layer_rank(${own_layer} own_rank)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/${folder}/*.h ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^#include \"[a-z_]+/")
    foreach(line ${lines})
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" dep "${line}")
      torvane_layer_of(${dep} dep_layer)
      torvane_layer_rank(${dep_layer} dep_rank)
      if(dep_rank GREATER own_rank)
        message(FATAL_ERROR "${f}: ${own_layer} code may not include ${dep}/ (${dep_layer})")
      endif()
    endforeach()
  endforeach()
endfunction()

# torvane_library(folder DEPS lib...), called from src/<folder>/CMakeLists.txt,
# builds that folder's *.cpp into torvane_<folder>.
function(torvane_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  torvane_check_includes(${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(torvane_${folder} STATIC ${sources})
  target_include_directories(torvane_${folder} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(torvane_${folder} PUBLIC ${ARG_DEPS})
  # The game's folders call into each other in a circle; a program that names
  # only one of them still needs the whole circle passed often enough.
  set_property(TARGET torvane_${folder} PROPERTY LINK_INTERFACE_MULTIPLICITY 4)
endfunction()
