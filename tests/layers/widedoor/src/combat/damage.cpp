#include "connection/room_door.h"
