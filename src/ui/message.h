#pragma once
// Message and RaceDialog live with the other overlays.
#include "ui/dialogs.h"
