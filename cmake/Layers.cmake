# Layering. Every folder under src/ is one library; includes may only point
# downwards, so the libraries link in one order and never in a circle. The
# check runs at configure time, so a wrong include fails before compiling.
#
# From the bottom: the platform (any platform folder may use another); then
# the game, one rank per folder; then content, which builds the scenes from
# all of it; then the programs.
#
# The game's ranks, lowest first:
#   connection   shared match state: the room, its keys, seats, the master
#   scene        behaviours any scene may use: object pools, moving props, animation helpers
#   garage       the machine's parts and how a machine is assembled
#   progression  the upgrade catalogue, grants, experience, ranking
#   combat       the unit and its rules: motion, shots, damage, death
#   pickups      what units pick up: orbs, power-ups, spawners
#   bots         the brains that drive units
#   frontend     the display, sound and camera that watch units, and the menus
# A folder may include any folder ranked below it, never one above.

set(TORVANE_LAYER_platform engine physics navigation net audio render services)
set(TORVANE_GAME_ORDER connection scene garage progression combat pickups bots frontend)
set(TORVANE_LAYER_content content)
# Wide doors: headers that hand out a whole platform service, for the folders
# named after them only; the rest of the game goes through narrow accessors.
set(TORVANE_WIDE_DOORS "connection/room_door.h=connection,app,server,sim" "net/room_client.h=net,connection,app,server,sim")
set(TORVANE_LAYER_programs app server sim)

# The rank of a folder: 0 for the platform, 1.. for the game's folders in
# their order, then content, then the programs.
function(torvane_rank_of folder out)
  list(LENGTH TORVANE_GAME_ORDER game_count)
  list(FIND TORVANE_GAME_ORDER ${folder} game_rank)
  if(folder IN_LIST TORVANE_LAYER_platform)
    set(rank 0)
  elseif(game_rank GREATER_EQUAL 0)
    math(EXPR rank "${game_rank} + 1")
  elseif(folder IN_LIST TORVANE_LAYER_content)
    math(EXPR rank "${game_count} + 1")
  elseif(folder IN_LIST TORVANE_LAYER_programs)
    math(EXPR rank "${game_count} + 2")
  else()
    message(FATAL_ERROR "src/${folder} belongs to no layer; add it to cmake/Layers.cmake")
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# The folders that the files of src_root/folder include, one entry per
# include ("dep|file|header"), for the check and for the include graph.
function(torvane_includes_of src_root folder out)
  if(CMAKE_SCRIPT_MODE_FILE)
    file(GLOB_RECURSE files ${src_root}/${folder}/*.h ${src_root}/${folder}/*.cpp)
  else()
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${src_root}/${folder}/*.h ${src_root}/${folder}/*.cpp)
  endif()
  set(found)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^#include \"[a-z_]+/")
    foreach(line ${lines})
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" dep "${line}")
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
      list(APPEND found "${dep}|${f}|${header}")
    endforeach()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Fails when a file of src_root/folder includes a header of a higher rank.
function(torvane_check_includes_in src_root folder)
  torvane_rank_of(${folder} own_rank)
  torvane_includes_of(${src_root} ${folder} includes)
  foreach(entry ${includes})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 dep)
    list(GET parts 1 f)
    list(GET parts 2 header)
    torvane_rank_of(${dep} dep_rank)
    if(dep_rank GREATER own_rank)
      message(FATAL_ERROR "${f}: ${folder}/ may not include ${dep}/, which ranks above it (cmake/Layers.cmake)")
    endif()
    torvane_check_door(${folder} ${f} ${header})
  endforeach()
endfunction()

function(torvane_check_door folder f header)
  foreach(door ${TORVANE_WIDE_DOORS})
    string(REPLACE "=" ";" door_parts "${door}")
    list(GET door_parts 0 door_header)
    list(GET door_parts 1 allowed)
    string(REPLACE "," ";" allowed "${allowed}")
    if(header STREQUAL door_header AND NOT folder IN_LIST allowed)
      message(FATAL_ERROR "${f}: ${folder}/ may not include ${header}, a wide door kept for ${allowed}; use the narrow accessors")
    endif()
  endforeach()
endfunction()

# Fails when a library links a game library that ranks above it.
function(torvane_check_links folder)
  torvane_rank_of(${folder} own_rank)
  foreach(lib ${ARGN})
    if(lib MATCHES "^torvane_([a-z_]+)$" AND IS_DIRECTORY ${PROJECT_SOURCE_DIR}/src/${CMAKE_MATCH_1})
      set(dep ${CMAKE_MATCH_1})
      torvane_rank_of(${dep} dep_rank)
      if(dep_rank GREATER own_rank)
        message(FATAL_ERROR "src/${folder}/CMakeLists.txt: torvane_${folder} may not link ${lib}, which ranks above it")
      endif()
    endif()
  endforeach()
endfunction()

function(torvane_check_includes folder)
  torvane_check_includes_in(${PROJECT_SOURCE_DIR}/src ${folder})
endfunction()

# torvane_library(folder DEPS lib...), called from src/<folder>/CMakeLists.txt,
# builds that folder's *.cpp into torvane_<folder>.
function(torvane_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  torvane_check_includes(${folder})
  torvane_check_links(${folder} ${ARG_DEPS})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(torvane_${folder} STATIC ${sources})
  target_include_directories(torvane_${folder} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(torvane_${folder} PUBLIC ${ARG_DEPS})
endfunction()
