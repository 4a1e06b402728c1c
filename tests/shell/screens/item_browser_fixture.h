#pragma once

// A real game on the headless platform over a fresh storage directory, with
// helpers that work the garage and the shop the way a player does: by
// touching the platform controls at their drawn places.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/catalogue.h"
#include "headless/headless_platform.h"
#include "screens/garage.h"
#include "screens/shop.h"
#include "shell/game.h"
#include "support/game_fixture.h"

namespace tg {

class ItemBrowserTest : public HeadlessGameTest {
protected:
    ItemBrowserTest() { start(); }

    PlayerRecord& record() { return game->record; }
    Shop& shop() { return static_cast<Shop&>(*game->shopModule()); }
    Garage& garage() { return static_cast<Garage&>(*game->garageModule()); }
    ItemBrowser& current() { return static_cast<ItemBrowser&>(*game->currentModule()); }

    void open(Mode mode) {
        if (game->currentModule() != nullptr) game->currentModule()->cleanUp();
        game->setMode(mode);
        frame();
    }

    // Whether the platform would report touches on the control.
    bool responds(const std::string& name) const {
        const ScreenControlValues* c = platform.screenControl(name);
        return c != nullptr && c->interactive;
    }

    // A finger down and up on the control's centre, then long enough for its
    // pressed look to end and any lineup to slide in. False when the control
    // is missing, off screen or does not respond.
    bool tap(const std::string& name) {
        const ScreenControlValues* c = platform.screenControl(name);
        // Hidden lineups stand off screen, where no finger reaches.
        if (c == nullptr || !c->interactive || c->drawRight <= 0) return false;
        const double x = (c->drawLeft + c->drawRight) / 2;
        const double y = (c->drawTop + c->drawBottom) / 2;
        platform.pointerDown(0, x, y);
        platform.pointerUp(0, x, y);
        frames(20);
        return true;
    }

    // Opens a child category from the top level: parent, then child.
    void openCategory(const std::string& parent, const std::string& child) {
        ASSERT_TRUE(tap(parent)) << parent;
        ASSERT_TRUE(tap(child)) << child;
    }

    std::string currentName() {
        std::optional<std::string> n = current().getCurrentItemName();
        return n ? *n : "";
    }

    // Buys the cheapest tractor of a class in the shop, from the top level.
    void buyTractor(const std::string& carClass, const std::string& name) {
        openCategory("Tractors", carClass);
        while (currentName() != name && tap("next")) {
        }
        ASSERT_EQ(currentName(), name);
        ASSERT_EQ(current().action().label, "Buy");
        ASSERT_TRUE(tap("action"));
        ASSERT_TRUE(tap("back"));
    }
};

}  // namespace tg
