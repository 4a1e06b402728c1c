#pragma once
// Options lives with the other overlays.
#include "ui/dialogs.h"
