#pragma once

// What the garage and the shop show of an item: the turning tractor in its
// window, and the carousel's pictures sliding in and out.

#include <optional>
#include <string>

#include "data/catalogue.h"
#include "screens/carousel.h"
#include "ui/layout.h"

namespace tg {

struct GameContext;

// Declared size of a texture (else the loaded size); none when unknown.
std::optional<Size> textureSize(GameContext& ctx, const std::string& texture);
// A size fitted into a square box of side `box`: width first, then height.
Size fitIntoSquare(double width, double height, double box);
// The turning tractor of the carousel, confined to the model viewport.
void drawShowroomTractor(GameContext& ctx, const TractorItem& tractor, double yawDegrees);
// The carousel's incoming picture on its backdrop panel, growing as it
// slides in.
void drawIncomingPicture(GameContext& ctx, const Carousel& carousel, const std::string& texture);
// The outgoing picture, shrinking and fading as the next one comes in.
void drawOutgoingPicture(GameContext& ctx, const Carousel& carousel);

}  // namespace tg
