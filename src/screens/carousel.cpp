/*
 * Keeps a list of names with a current position that counts from 1, and animates the change from
 * one item to its neighbour. next and previous move the position and start a slide, update carries
 * the slide on by frame time, and rest puts everything in its settled place at once. Slides run to
 * and from itemEnd, which rest sets and startSlide leaves alone.
 */
#include "screens/carousel.h"

#include <utility>

#include "base/number_text.h"

namespace tg {

// A balance equal to the price can buy; 30 against 50 shows the missing 20 behind a minus sign.
ActionButtonState buyOrShortfall(double balance, double price) {
    if (balance < price) return {"-" + formatNumber(price - balance), false, false};
    return {"Buy", true, true};
}

CarouselControl carouselControlNamed(const std::string& name) {
    if (name == PREVIOUS_NAME) return CarouselControl::Previous;
    if (name == NEXT_NAME) return CarouselControl::Next;
    if (name == ACTION_NAME) return CarouselControl::Action;
    return CarouselControl::None;
}

void Carousel::setItems(std::vector<std::string> names) {
    items_ = std::move(names);
    index_ = items_.empty() ? std::nullopt : std::optional<int>(1);
}

// Unlike setItems, this gives even an empty list position 1; currentName then returns nullptr
// through its range check.
void Carousel::setItemsAtFirst(std::vector<std::string> names) {
    items_ = std::move(names);
    index_ = 1;
}

void Carousel::clear() {
    items_.clear();
    index_.reset();
}

// The pointer leads into items_, so it must not be kept across setItems, setItemsAtFirst or clear.
const std::string* Carousel::currentName() const {
    if (!index_ || *index_ < 1 || *index_ > static_cast<int>(items_.size())) return nullptr;
    return &items_[static_cast<std::size_t>(*index_ - 1)];
}

bool Carousel::hasNext(bool locked) const {
    if (!index_ || locked) return false;
    return *index_ < static_cast<int>(items_.size());
}

bool Carousel::hasPrevious(bool locked) const {
    if (!index_ || locked) return false;
    return *index_ > 1;
}

void Carousel::startSlide(const std::string& outgoing, bool outgoingIsModel, CarouselPoint outEnd,
                          CarouselPoint inStart) {
    oldItem = outgoing;
    oldItemIsModel = outgoingIsModel;
    oldEnd = outEnd;
    // The outgoing item sets off from the resting place, wherever the last slide had got to.
    oldItemPos = itemEnd;
    itemT = 0;
    itemStart = inStart;
    itemPos = inStart;
}

bool Carousel::next(const std::string& outgoing, bool outgoingIsModel, bool locked) {
    // At the end of the list or when locked, neither the position nor a running slide is touched.
    if (!hasNext(locked)) return false;
    *index_ += 1;
    // The old item leaves towards the previous arrow; the new one comes from
    // just inside the next arrow.
    startSlide(outgoing, outgoingIsModel, {PREVIOUS_ARROW_X + CAROUSEL_SLIDE_OFFSET, ARROW_Y},
               {NEXT_ARROW_X - CAROUSEL_SLIDE_OFFSET, ARROW_Y});
    return true;
}

bool Carousel::previous(const std::string& outgoing, bool outgoingIsModel, bool locked) {
    if (!hasPrevious(locked)) return false;
    *index_ -= 1;
    startSlide(outgoing, outgoingIsModel, {NEXT_ARROW_X - CAROUSEL_SLIDE_OFFSET, ARROW_Y},
               {PREVIOUS_ARROW_X + CAROUSEL_SLIDE_OFFSET, ARROW_Y});
    return true;
}

void Carousel::rest() {
    // Full progress makes the next update hold the item at itemEnd instead of sliding it.
    itemT = 1;
    itemEnd = {CAROUSEL_REST_X, CAROUSEL_REST_Y};
    itemPos = itemEnd;
    itemStart = {NEXT_ARROW_X, ARROW_Y};
    oldEnd = {PREVIOUS_ARROW_X, ARROW_Y};
    oldItemPos = itemEnd;
    oldItem.clear();
    oldItemIsModel = false;
}

void Carousel::update(double delta) {
    itemT += CAROUSEL_SLIDE_RATE * delta;
    if (itemT < 1) {
        itemPos = {itemStart.x + (itemEnd.x - itemStart.x) * itemT,
                   itemStart.y + (itemEnd.y - itemStart.y) * itemT};
        oldItemPos = {itemEnd.x + (oldEnd.x - itemEnd.x) * itemT,
                      itemEnd.y + (oldEnd.y - itemEnd.y) * itemT};
    } else {
        // A long frame can overshoot, so progress is cut back to 1 and the item lands exactly on
        // its end point.
        itemT = 1;
        itemPos = itemEnd;
    }
    itemSpin += ITEM_SPIN_RATE * delta;
    // One subtraction is enough while a frame turns the item by less than 360 degrees: 365 becomes
    // 5.
    if (itemSpin > 360) itemSpin -= 360;
}

}  // namespace tg
