#pragma once

// One step of a career as the game took it, in the form the online career
// keeps: what was bought, installed, selected, set, filled or entered, the
// gift, a promotion, or the start of a pull. The game tells its host of each
// step it took; the server takes the same step on its own record with the
// same code (applyCareerAction), or says why it cannot.

#include <string>
#include <string_view>
#include <vector>

#include "data/career.h"

namespace tg {

inline constexpr const char* CAREER_BUY = "buy";
inline constexpr const char* CAREER_INSTALL = "install";
inline constexpr const char* CAREER_SELECT = "select";
inline constexpr const char* CAREER_GEARS = "gears";
inline constexpr const char* CAREER_FILL = "fill";
inline constexpr const char* CAREER_ENTER = "enter";
inline constexpr const char* CAREER_GIFT = "gift";
inline constexpr const char* CAREER_PROMOTION = "promotion";
inline constexpr const char* CAREER_PULL_START = "pullStart";

struct CareerAction {
    std::string kind{};
    // buy, install, fill: the category (a tractor class for a tractor);
    // enter: the event's class.
    std::string category{};
    // buy, install, fill: the item; select: the tractor; promotion: its name.
    std::string item{};
    int number = 0;               // enter: the event, 1..9
    std::vector<double> gears{};  // gears: the ratios, gear 1 first
    // pullStart: the ticket the pull was seeded from ("" for none), and
    // whether it is the pull of the event entered last.
    std::string ticket{};
    bool event = false;
};

// One line of JSON; numbers read back exactly.
std::string encodeCareerAction(const CareerAction& action);
// False (with a reason) on anything but a well-formed action.
bool decodeCareerAction(std::string_view text, CareerAction& out, std::string& error);

// The game's own step for `action` on `record`; the gift counts from
// `nowSeconds`. A pull's start only sets it up and burns its supplies: its
// result comes with the pull.
Refusal applyCareerAction(PlayerRecord& record, const CareerAction& action, double nowSeconds);

// What the player is told the action was: "bought Race Cam", "selected Big
// Yeller", "the hourly gift".
std::string describeCareerAction(const CareerAction& action);

}  // namespace tg
