#pragma once
// UIButton and its factories live with the other game-drawn controls.
#include "ui/touch_control.h"
