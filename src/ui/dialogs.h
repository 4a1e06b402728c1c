#pragma once

// The overlays the game draws over a screen: Message, RaceDialog (the
// confirmation before a pull) and Options (the settings panel). Each is
// owned by the screen that opened it, which calls update and render every
// frame and hears the result through DialogOwner. An overlay never closes
// itself: the owner drops it in the callback (keep it alive until the
// callback has returned; the call is the last thing update does).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/game_context.h"
#include "ui/touch_control.h"

namespace tg {

// Dialogs and the options overlay report their result to their owner.
class DialogOwner {
public:
    virtual ~DialogOwner() = default;
    virtual void MessageMenuCallback(const std::string& /*message*/) {}
    virtual void optionsMenuCallback(const std::string& /*info*/) {}
};

class Message {
public:
    Message(UiContext& ui, DialogOwner& callbackHandler, std::string title, std::string message,
            std::string note);

    void update(double delta);
    void render() const;
    std::vector<DrawnControl> drawnControls() const;
    // A second button beside "Back", reporting `result`; Back then reports
    // `backResult`.
    void addAction(const std::string& label, const std::string& result,
                   const std::string& backResult);

    DialogOwner& callbackHandler;
    std::string title;
    std::string message;
    std::string note;  // empty: no note lines
    std::vector<std::unique_ptr<UIButton>> buttons;

private:
    UiContext& ui_;
    std::optional<std::string> result_;
};

class RaceDialog {
public:
    RaceDialog(UiContext& ui, DialogOwner& callbackHandler, std::string title, double cost,
               double payout, std::optional<double> besttime,
               std::optional<std::string> bestvehicle, std::string hint = "");

    void update(double delta);
    void render() const;
    std::vector<DrawnControl> drawnControls() const;
    // The four lines under the title, as drawn.
    std::string costLine() const;
    std::string payoutLine() const;
    std::string bestPullLine() const;
    std::string bestVehicleLine() const;
    // Under them, smaller: the day's track of a ranked pull; "" none.
    std::string trackLine;

    DialogOwner& callbackHandler;
    std::string title;
    double cost = 0;                 // points
    double payout = 0;               // points
    std::optional<double> besttime;  // best distance in this event, feet
    std::optional<std::string> bestvehicle;
    std::string hint;  // one line of advice under the four, empty for none
    std::vector<std::unique_ptr<UIButton>> buttons;

private:
    UiContext& ui_;
    std::optional<std::string> result_;
};

// Sound, music, frame counter, swapped controls, logout and back. Every
// toggle takes effect at once and is saved at once.
class Options {
public:
    Options(GameContext& ctx, DialogOwner& callbackHandler);

    // Builds the entries and marks the overlay open (Settings::modalUp).
    void show();
    // Updates every entry; the back key does what "Back" does.
    void update(double delta);
    void render() const;
    std::vector<DrawnControl> drawnControls() const;

    DialogOwner& callbackHandler;
    bool soundEnabled = true;
    bool musicEnabled = true;
    bool showFPS = false;
    std::vector<std::unique_ptr<UIButton>> buttons;

private:
    void toggleSound(UIButton& b);
    void toggleMusic(UIButton& b);
    void toggleFPS(UIButton& b);
    void toggleSwap(UIButton& b);
    void close(const std::string& result);

    GameContext& ctx_;
    std::optional<std::string> result_;
};

}  // namespace tg
