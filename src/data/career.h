#pragma once

// What the screens do to the player record, as steps on the record alone:
// buying in the shop, installing and selecting, the gear panel's ratios, the
// service fills, entering an event, a pull's set-up and result, the hourly
// gift and the promotion. Each step does all of it or changes nothing and
// says why, so that the online career's server takes the very same steps on
// the record it keeps, and refuses what that record cannot afford or allow.

#include <optional>
#include <string>
#include <vector>

namespace tg {

class PlayerRecord;

// Why a step was not taken (the record is unchanged), or none once it was.
using Refusal = std::optional<std::string>;

inline constexpr double GIFT_POINTS = 5;
inline constexpr double GIFT_INTERVAL_SECONDS = 3600;
inline constexpr double FACEBOOK_POINTS = 100;
inline constexpr const char* FACEBOOK_PROMOTION = "facebook";
inline constexpr const char* ZANDERPOP_PROMOTION = "zanderpop";
inline constexpr const char* CUSTOM_GEARS_KEY = "CustomGears";
inline constexpr const char* ADJUSTABLE_TRANSMISSION = "Adj. Trans";  // category and part

// One parent of the shop's category tree with its children, top to bottom.
struct ShopGroup {
    std::string parent;
    std::vector<std::string> children;
};
// "Tractors" with the three classes, then the part groups the shop sells.
const std::vector<ShopGroup>& shopGroups();
// A part category the shop sells (every category of the part groups).
bool soldInShop(const std::string& category);

// The shop's Buy: a tractor of its class category (the first one bought is
// selected and gets its built-in parts), or a part of `category` for the
// selected tractor, into its parts bin.
Refusal buyItem(PlayerRecord& record, const std::string& category, const std::string& name);
// Install: `part`, owned by the selected tractor, swaps places with the part
// installed in `category`; the adjustable transmission starts from the
// default ratios. The built-in parts follow.
Refusal installPart(PlayerRecord& record, const std::string& category, const std::string& part);
// Select: an owned tractor becomes the selected one and gets its built-ins.
Refusal selectTractor(PlayerRecord& record, const std::string& name);
// The gear panel: the ratio of gear `gear` (from 1), or the whole list, of
// the selected tractor with the adjustable transmission installed, within
// the panel's ranges.
Refusal setGearRatio(PlayerRecord& record, int gear, double ratio);
Refusal setCustomGears(PlayerRecord& record, const std::vector<double>& ratios);
// The gears the panel shows for the selected tractor (5 or 6).
int gearPanelCount(const PlayerRecord& record);
// The service screen's purchase: a full fill of `item`, switching the
// selected tractor to it.
Refusal fillService(PlayerRecord& record, const std::string& category, const std::string& item);
// "Pull" in an event's dialog: its entry check, fuel in the tank, its cost
// charged and the event kept as the current one.
Refusal enterEvent(PlayerRecord& record, const std::string& raceClass, int number);
// The hourly gift at `nowSeconds` (whole seconds of the clock that counts).
Refusal claimGift(PlayerRecord& record, double nowSeconds);
// A promotion taken: the Facebook page pays once, the other game's page
// only marks itself.
Refusal takePromotion(PlayerRecord& record, const std::string& promotion);

// A pull's set-up: the pull counter and the built-in parts (setUpPull),
// then the fuel and oil it burns (usePullSupplies, as building the tractor
// for the pull does).
void setUpPull(PlayerRecord& record);
void beginPull(PlayerRecord& record);
// One unit of fuel, and one of each oil that adds power, of the selected tractor.
void usePullSupplies(PlayerRecord& record);
// The judged pull paid: the award added and, for an event pull, its result
// kept (the furthest win as its best, with the tractor).
struct PullPayment {
    double award = 0;  // points
    bool won = false;
    double distance = 0;    // feet
    std::string raceClass;  // "" for a quick pull
    int number = 0;         // the event, 1..9
};
// False when the award could not be added (the balance is at its most).
bool payPull(PlayerRecord& record, const PullPayment& payment);
// The event's result alone, as payPull keeps it.
void recordEventResult(PlayerRecord& record, const std::string& raceClass, int number, bool won,
                       double distanceFeet);

}  // namespace tg
