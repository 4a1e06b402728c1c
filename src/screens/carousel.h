#pragma once

// The item carousel shared by the shop, the garage and the service screen:
// the list on show, the current position in it, the slide of an item coming
// in (and the one going out), the spinning tractor's yaw, the arrows'
// availability and the action button's caption. The screens own the platform
// controls; this piece decides what they show.
//
// Positions are reference-layout units (1280 x 768); times are seconds.

#include <optional>
#include <string>
#include <vector>

namespace tg {

inline constexpr double CAROUSEL_REST_X = 640;  // where an item comes to rest
inline constexpr double CAROUSEL_REST_Y = 290;
inline constexpr double PREVIOUS_ARROW_X = 420;  // arrow centres
inline constexpr double NEXT_ARROW_X = 860;
inline constexpr double ARROW_Y = 350;
inline constexpr double ARROW_SCALE = 0.5;
inline constexpr double CAROUSEL_SLIDE_OFFSET = 60;  // units inside the arrows
inline constexpr double CAROUSEL_SLIDE_RATE = 4;     // itemT per second: 0.25 s a slide
inline constexpr double ITEM_SPIN_START = 210;       // degrees
inline constexpr double ITEM_SPIN_RATE = 15;         // degrees per second
inline constexpr double ACTION_X = 640;
inline constexpr double ACTION_Y = 620;

inline constexpr const char* ARROW_TEX = "ui/shop/Arrow.png";
inline constexpr const char* ARROW_DISABLED_TEX = "ui/shop/ArrowDisabled.png";
inline constexpr const char* ARROW_PRESSED_TEX = "ui/shop/ArrowPressed.png";
inline constexpr const char* PREVIOUS_NAME = "previous";
inline constexpr const char* NEXT_NAME = "next";
inline constexpr const char* ACTION_NAME = "action";

struct CarouselPoint {
    double x = 0;
    double y = 0;
};

// What the action button shows. `isBuy` tells a purchase from a select or an
// install when the button is pressed.
struct ActionButtonState {
    std::string label;
    bool available = false;
    bool isBuy = false;

    bool operator==(const ActionButtonState&) const = default;
};

// The caption for an item the player could buy: the shortfall ("-150") while
// the balance is below the price, "Buy" otherwise.
ActionButtonState buyOrShortfall(double balance, double price);

// Which carousel control a released name is, if any.
enum class CarouselControl { None, Previous, Next, Action };
CarouselControl carouselControlNamed(const std::string& name);

class Carousel {
public:
    // --- the list -----------------------------------------------------------
    // A new list; the current position is the first item, or none when empty.
    void setItems(std::vector<std::string> names);
    // A new list whose position is 1 even when it is empty (the garage's
    // tractor classes: an empty class shows nothing, not the fallback).
    void setItemsAtFirst(std::vector<std::string> names);
    void clear();  // no list, no position

    const std::vector<std::string>& items() const { return items_; }
    // 1-based position in items(); none when there is no current item.
    std::optional<int> index() const { return index_; }
    // The name at the current position; nullptr when there is none.
    const std::string* currentName() const;

    // `locked` holds the carousel still (the shop's and garage's "Tractors").
    bool hasNext(bool locked = false) const;
    bool hasPrevious(bool locked = false) const;

    // Moves by one and starts the slide. `outgoing` is the model or texture
    // of the item leaving, `outgoingIsModel` which of the two. False (and no
    // change) when there is nothing to move to.
    bool next(const std::string& outgoing, bool outgoingIsModel, bool locked = false);
    bool previous(const std::string& outgoing, bool outgoingIsModel, bool locked = false);

    // --- the slide and the spin -------------------------------------------
    // At rest on show: nothing going out, the next item would come from the
    // next arrow.
    void rest();
    // One frame: the slide advances by 4 x delta and ends at 1; the spin
    // turns 15 degrees a second and wraps once it passes 360.
    void update(double delta);

    double itemT = 1;  // 0 when a slide starts, 1 at rest
    CarouselPoint itemStart{NEXT_ARROW_X, ARROW_Y};
    CarouselPoint itemPos{CAROUSEL_REST_X, CAROUSEL_REST_Y};
    CarouselPoint itemEnd{CAROUSEL_REST_X, CAROUSEL_REST_Y};
    std::string oldItem;  // "" when nothing is going out
    bool oldItemIsModel = false;
    CarouselPoint oldEnd{PREVIOUS_ARROW_X, ARROW_Y};
    CarouselPoint oldItemPos{CAROUSEL_REST_X, CAROUSEL_REST_Y};
    // Yaw of the shown tractor in degrees. Kept between visits so the model
    // goes on turning from where it stopped.
    double itemSpin = ITEM_SPIN_START;

private:
    void startSlide(const std::string& outgoing, bool outgoingIsModel, CarouselPoint outEnd,
                    CarouselPoint inStart);

    std::vector<std::string> items_;
    std::optional<int> index_;
};

}  // namespace tg
