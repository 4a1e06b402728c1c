#pragma once
// AnimControl lives with the other game-drawn controls.
#include "ui/touch_control.h"
