/*
 * Holds the balance tool's view of a tractor setup to the game's own catalogue and entry check,
 * then tests its search and its career. The small tests build setups with setupOf and compare
 * price, key, entry and distance directly; the search tests go through a Balance, which keeps what
 * it has searched and hands out references to it. The last test walks the answer for each event
 * and then the career step by step, and is left out when TG_BALANCE_SMALL_ONLY is defined.
 */
#include "balance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "data/catalogue.h"
#include "data/player_record.h"
#include "data/race_info.h"
#include "support/reference_pull.h"

namespace tg {
namespace {

TractorSetup setupOf(const std::string& tractor, std::vector<PartChoice> parts = {}) {
    TractorSetup s;
    s.tractor = tractor;
    s.parts = std::move(parts);
    return s;
}

TEST(BalanceSetup, PriceCountsTractorBoughtPartsAndServiceUpgrades) {
    // The expected prices come from the catalogue, so a repriced item changes both sides alike and
    // the test checks only what is added up.
    const Catalogue& items = catalogue();
    const int bigYeller = items.tractor("Big Yeller")->price;
    const int badOomen = items.tractor("Bad Oomen")->price;
    const int intercooler = items.findPart("Intercooler", "Air-to-Air Intercooler")->price;
    const int hotDiesel = items.findService("Gas", "Hot Diesel")->price;
    TractorSetup upgraded = setupOf("Big Yeller", {{"Intercooler", "Air-to-Air Intercooler"}});
    upgraded.gas = "Hot Diesel";
    struct Case {
        const char* what;
        TractorSetup setup;
        int price;
    } cases[] = {
        {"bare", setupOf("Big Yeller"), bigYeller},
        {"a bought part", setupOf("Big Yeller", {{"Intercooler", "Air-to-Air Intercooler"}}),
         bigYeller + intercooler},
        // A built-in part comes with the tractor.
        {"built-in", setupOf("Bad Oomen", {{"Single", "BatMoWheel"}}), badOomen},
        // A new tractor's fuel and oils are already in it; a better fuel is bought.
        {"service upgrade", upgraded, bigYeller + intercooler + hotDiesel},
    };
    for (const Case& c : cases) EXPECT_EQ(setupPrice(c.setup), c.price) << c.what;
}

TEST(BalanceSetup, KeyIgnoresPartOrderButNotParts) {
    const TractorSetup a = setupOf("Red Eye", {{"Cam", "Race Cam"}, {"Rods", "Forged Rods"}});
    const TractorSetup b = setupOf("Red Eye", {{"Rods", "Forged Rods"}, {"Cam", "Race Cam"}});
    // Same tractor and parts, another oil: the key has to cover the services too, or these two
    // setups would count as one.
    TractorSetup c = a;
    c.engineOil = "Synthetic Oil";
    EXPECT_EQ(a.key(), b.key());
    EXPECT_NE(a.key(), c.key());
    EXPECT_NE(a.key(), setupOf("Red Eye", {{"Cam", "Race Cam"}}).key());
}

// The bot's entry rule must be the game's own, event by event.
TEST(BalanceSetup, EntryAgreesWithTheGamesEntryCheck) {
    const std::vector<TractorSetup> setups = {
        setupOf("Big Yeller"),
        setupOf("Big Yeller", {{"Intercooler", "Air-to-Air Intercooler"}, {"Pump", "Single Pump"}}),
        setupOf("Red Eye", {{"Single", "Single Cast Turbo"}, {"Rods", "Forged Rods"}}),
        setupOf("Bad Oomen", {{"Single", "BatMoWheel"}}),
        setupOf("Sand Hill Binder", {{"Converter", "High Swirl"}}),
        setupOf("Bullseye Power", {{"Triple", "Triple Cast Turbos"}}),
        setupOf("New Generation Plus", {{"Water", "Water Injection"}}),
        setupOf("Stainless Diesel", {{"Manifold", "Stainless Manifold"}}),
    };
    for (const TractorSetup& s : setups) {
        // A new record for each setup, with this tractor as the selected one, so no earlier
        // setup's parts can decide the entry. The car goes in first because carRecord has to find
        // it before it can take the parts.
        PlayerRecord record;
        record.resetToDefaults();
        record.cars().set(s.tractor, defaultVehicleSave());
        record.setSelectedCar(s.tractor);
        for (const PartChoice& p : s.parts) record.carRecord(s.tractor)->set(p.first, p.second);
        for (const EventRef& e : allEvents()) {
            // Both answers are compared, so a setup the game turns away must be turned away here
            // too.
            EXPECT_EQ(meetsEntry(e, s), checkRaceEntry(e.raceClass, e.number, record).passed)
                << s.key() << " at " << e.name();
        }
    }
}

TEST(BalanceSearch, BestStrategyIsReproducedAndNeverWorseThanFullThrottle) {
    Balance balance;
    for (const TractorSetup& s :
         {setupOf("Big Yeller"),
          setupOf("Bad Oomen", {{"Single", "BatMoWheel"}, {"Adj. Trans", "Adj. Trans"}})}) {
        const PullSearch& found = balance.best(s);
        EXPECT_GE(found.distance, pullDistance(s, Strategy{})) << s.key();
        // Pulling again with the strategy found must give the distance stored with it, which holds
        // only while a pull is repeatable.
        EXPECT_DOUBLE_EQ(pullDistance(s, found.strategy), found.distance) << s.key();
        EXPECT_GT(found.tried.size(), 10u);
        // Searched once: the second call is the cached answer.
        EXPECT_EQ(&balance.best(s), &found);
    }
}

TEST(BalanceSearch, WorstTrackAndGearPanelMoveTheDistanceTheRightWay) {
    const TractorSetup bare = setupOf("Big Yeller");
    TractorSetup adjustable = bare;
    adjustable.parts.push_back({"Adj. Trans", "Adj. Trans"});
    const double worst = pullDistance(bare, Strategy{});
    // The worst track is shorter than the even one of the reference pull.
    EXPECT_LT(worst, REFERENCE_PULL_FEET - 0.05);
    EXPECT_GT(worst, 100);
    Strategy low, high;
    low.gear1 = GEAR1_LOW;
    high.gear1 = GEAR1_HIGH;
    // A gear ratio without the adjustable transmission is not the player's to set.
    EXPECT_DOUBLE_EQ(pullDistance(bare, low), worst);
    // With the part fitted the same two ratios must matter; which of them goes further is left
    // open.
    EXPECT_NE(pullDistance(adjustable, low), pullDistance(adjustable, high));
}

// The shipped catalogue, searched once: every figure the report and the build
// rely on. Only the main build has it: under the sanitizers it takes minutes.
#ifndef TG_BALANCE_SMALL_ONLY
TEST(BalanceCatalogue, ShippedCatalogueBalances) {
    preferMemoryScratch();
    Balance balance;
    for (const EventAnswer& a : balance.events()) {
        SCOPED_TRACE(a.event.name());
        ASSERT_TRUE(a.winnable);
        EXPECT_TRUE(meetsEntry(a.event, a.setup));
        EXPECT_GE(a.pull.distance, a.event.level->goal);
        EXPECT_EQ(a.price, setupPrice(a.setup));
        // The event's answer is the cheapest way to win: no tractor's own setup may cost less.
        for (const auto& [setup, search] : a.perTractor) EXPECT_GE(setupPrice(setup), a.price);
    }

    const Career& career = balance.career();
    ASSERT_TRUE(career.finished) << career.stuckAt;
    ASSERT_EQ(career.steps.size(), static_cast<std::size_t>(career.pulls));
    int run = 0, longest = 0;
    std::set<std::string> won;
    for (const CareerStep& step : career.steps) {
        EXPECT_GE(step.pointsAfter, 0) << "pull " << step.pull;
        // Counts earning pulls in a row and starts again after one that does not earn: yes, yes,
        // no, yes gives 1, 2, 0, 1, so the longest is 2.
        run = step.earning ? run + 1 : 0;
        longest = std::max(longest, run);
        // The set drops repeats, so its size matches the event count only if the career visits
        // that many different events.
        won.insert(step.event);
    }
    EXPECT_EQ(longest, career.longestEarningRun);
    EXPECT_EQ(won.size(), allEvents().size());

    for (const Check& c : balance.checks()) EXPECT_TRUE(c.passed) << c.name << ": " << c.detail;
}
#endif

}  // namespace
}  // namespace tg
