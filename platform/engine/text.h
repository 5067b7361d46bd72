// Kept for includes; the UI's graphics are in ui_graphics.h.
#pragma once

#include "platform/engine/ui_graphics.h"
