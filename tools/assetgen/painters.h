#pragma once

// Painters for the 2D pictures of the pack. Each returns a finished canvas of
// the size asked for.

#include <string>

#include "canvas.h"

namespace assetgen {

struct Fonts {
    Font caption{"/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf"};
    Font plain{"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
};

enum class Look { Idle, Pressed, Selected, Gold, Disabled };

Canvas captionButton(const Fonts& f, int w, int h, const std::string& caption, Look look);
Canvas blankButton(int w, int h, Look look);
Canvas panel(int w, int h, bool withTitleBar);
Canvas coin(int w, int h);
Canvas trophy(int w, int h);
Canvas arrow(int w, int h, Look look);
Canvas logo(const Fonts& f, int w, int h);
Canvas menuBackground(int w, int h);
Canvas promoBanner(const Fonts& f, int w, int h, const std::string& title,
                   const std::string& subtitle, Rgba base);
Canvas infoFrame(int w, int h);
Canvas topBorder(int w, int h);
Canvas garageIcon(int w, int h);
Canvas sliderBarHorizontal(int w, int h);
Canvas gearKnob(int w, int h);
Canvas hpChart(const Fonts& f, int w, int h);
Canvas solidSwatch(int w, int h, Rgba c);
Canvas softGlow(int w, int h);

// Pull screen.
Canvas rpmGauge(const Fonts& f, int w, int h, Rgba face, const std::string& title);
Canvas boostGauge(const Fonts& f, int w, int h);
Canvas egtGauge(const Fonts& f, int w, int h);
Canvas needle(int w, int h);
Canvas slipIcon(const Fonts& f, int w, int h);
Canvas stagingLight(int w, int h);
Canvas treeLamp(int w, int h, Rgba colour);
Canvas exitButton(const Fonts& f, int w, int h);
Canvas shiftKnobPlate(int w, int h);
Canvas sliderBarVertical(const Fonts& f, int w, int h, bool clutch);
Canvas sliderKnob(int w, int h, bool clutch);
Canvas nitrousButton(const Fonts& f, int w, int h, bool pressed);
Canvas nitrousIcon(const Fonts& f, int w, int h);
Canvas smokePuff(int w, int h);
Canvas dirtClod(int w, int h, int variant);
Canvas flagFrame(int w, int h, int frame, int frames);

// The pull's light tree, cues and result boards (pull_pictures.cpp).
Canvas treeBody(int w, int h);
Canvas treeLampPicture(int w, int h, Rgba colour, bool lit);
Canvas throttleCue(int w, int h);
Canvas noticePlate(int w, int h);
Canvas bannerPlate(int w, int h);
Canvas resultBoard(const Fonts& f, int w, int h, bool chart);

// Service screen.
Canvas fuelCan(const Fonts& f, int w, int h, const std::string& label, Rgba body);
Canvas oilBottle(const Fonts& f, int w, int h, const std::string& label, Rgba body, bool gear);
Canvas statusLight(int w, int h, Rgba colour);
Canvas meterFrame(int w, int h);
// A power button with "EXIT GAME": the control that ends the program.
Canvas quitGameButton(const Fonts& f, int w, int h, bool pressed);

// The browser app's home-screen icon, `size` pixels square. A maskable one
// fills the square and keeps its drawing inside the central circle that
// every mask shape leaves visible; the other has transparent rounded corners.
Canvas appIcon(const Fonts& f, int size, bool maskable);

// Part pictures: a recognisable drawing chosen by the picture's file stem.
Canvas partPicture(const Fonts& f, int w, int h, const std::string& stem);

}  // namespace assetgen
