#include "widgets/slider.h"
