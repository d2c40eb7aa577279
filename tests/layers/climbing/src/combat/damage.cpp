#include "frontend/ui_game.h"
