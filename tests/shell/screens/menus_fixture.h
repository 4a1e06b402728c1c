#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/catalogue.h"
#include "data/player_record.h"
#include "headless/headless_platform.h"
#include "screens/main_menu.h"
#include "screens/race_selection.h"
#include "screens/service.h"
#include "shell/game.h"
#include "support/game_fixture.h"
#include "ui/layout.h"
#include "ui/touch_control.h"

namespace tg {

// One real game on the headless platform over a fresh storage directory,
// driven through the pointer, the keys and the frame loop.
class MenusTest : public HeadlessGameTest {
protected:
    MainMenu& menu() { return dynamic_cast<MainMenu&>(*game->mainMenuModule()); }
    RaceSelection& selection() {
        return dynamic_cast<RaceSelection&>(*game->raceSelectionModule());
    }
    Service& service() { return dynamic_cast<Service&>(*game->serviceModule()); }
    PlayerRecord& record() { return game->record; }

    // A tap on a platform screen control; false when there is none to tap.
    bool tapControl(const std::string& name) {
        const ScreenControlValues* c = platform.screenControl(name);
        if (c == nullptr) return false;
        const double x = (c->touchLeft + c->touchRight) / 2;
        const double y = (c->touchTop + c->touchBottom) / 2;
        platform.pointerDown(0, x, y);
        platform.pointerUp(0, x, y);
        frame();
        return true;
    }
    void pressBack() {
        platform.setSpecialKey(SPECIAL_KEY_BACK);
        frame();
    }

    // Gives the player a tractor of the catalogue and selects it.
    void giveTractor(const std::string& name) {
        record().cars().set(name, defaultVehicleSave());
        record().setSelectedCar(name);
        record().addCarPartsBin(name);
    }
    void setServiceLevel(const std::string& category, const std::string& item, double level) {
        Value* services = record().getActiveCarServiceItems();
        ASSERT_NE(services, nullptr);
        Value map = Value::table();
        map.set(item, level);
        services->set(category, std::move(map));
    }
    double serviceLevel(const std::string& category) {
        const Value* services = record().getActiveCarServiceItems();
        if (services == nullptr || services->find(category) == nullptr) return -1000;
        auto entry = fetchServiceItemKeysAndVals(*services->find(category));
        return entry ? entry->second : -1000;
    }
    // The first tractor of a class in the catalogue.
    static std::string tractorOfClass(const std::string& carClass) {
        for (const auto& t : catalogue().tractors()) {
            if (t->carClass == carClass) return t->name;
        }
        return "";
    }

    bool sawBox(const std::string& title, const std::string& text) const {
        for (const auto& b : platform.messageBoxes()) {
            if (b.first == title && b.second == text) return true;
        }
        return false;
    }
};

}  // namespace tg
