#include "combat/player.h"
