// tillgrove-sim: runs one pull and prints what came of it.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "base/number_text.h"
#include "base/random.h"
#include "data/catalogue.h"
#include "pull_simulation.h"

namespace {

// The caller picks the stream: stdout when help was asked for, stderr when the usage goes with an
// error.
void usage(std::FILE* out) {
    std::fputs(
        "usage: tillgrove-sim --tractor NAME [options]\n"
        "       tillgrove-sim --catalogue\n"
        "  --part CATEGORY=PART        installed part (repeatable)\n"
        "  --gas NAME=N, --engine-oil NAME=N, --gear-oil NAME=N, --nitrous N\n"
        "                              service levels (default: a new tractor's)\n"
        "  --gears R1,R2,...           custom gear ratios\n"
        "  --dt S | --dt-cycle A,B,... frame time, fixed or cycling (default 1/60)\n"
        "  --throttle SCHEDULE         V or V@T,V@T,...: slider value V from T seconds\n"
        "  --clutch SCHEDULE           after the set-up frame (throttle default 1, clutch 0)\n"
        "  --nitrous-at T              press the nitrous button at T seconds\n"
        "  --randomness R              fix the track randomness factor\n"
        "  --seed N                    seed the random generator (default 0: the clock\n"
        "                              the simulated game starts at)\n"
        "  --goal FEET --payout N      an event pull (default: a quick pull)\n"
        "  --swap-controls             the mirrored layout\n"
        "  --max-seconds S             give up after S seconds of pull (default 600)\n"
        "  --json                      one JSON object instead of text\n",
        out);
}

// A number, also written as a fraction ("1/30").
std::optional<double> readNumber(const std::string& text) {
    // The split is at the first slash and both sides are read by this same function, so a chain
    // groups from the right: "1/2/4" is 1 / (2/4) = 2.
    const std::size_t slash = text.find('/');
    if (slash != std::string::npos) {
        std::optional<double> a = readNumber(text.substr(0, slash));
        std::optional<double> b = readNumber(text.substr(slash + 1));
        // A zero divisor counts as unreadable text, so callers never get an infinity from the
        // division.
        if (!a || !b || *b == 0) return std::nullopt;
        return *a / *b;
    }
    return tg::parseNumber(text);
}

// One unreadable item rejects the whole list. A list that is returned holds at least one value,
// because the push comes before the test for the end.
std::optional<std::vector<double>> parseList(const std::string& text) {
    std::vector<double> values;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // For the last item comma is npos, so the count is far larger than the text left and
        // substr stops at the end of the string.
        std::optional<double> v = readNumber(text.substr(start, comma - start));
        if (!v) return std::nullopt;
        values.push_back(*v);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return values;
}

bool splitPair(const std::string& text, std::string& name, std::string& value) {
    // Splits at the last '=', so a name may itself contain one: "A=B=5" gives "A=B" and "5". Both
    // sides must be non-empty, and name and value are left untouched when the result is false.
    const std::size_t eq = text.rfind('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) return false;
    name = text.substr(0, eq);
    value = text.substr(eq + 1);
    return true;
}

// Returns the exit code, so main can print the message and leave in one statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "tillgrove-sim: %s\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    tg::PullSimulationOptions options;
    bool json = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Help and the catalogue act as soon as they are met: options after them are not read and
        // no tractor is needed, but a bad option before them still ends the run first.
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        if (arg == "--catalogue") {
            std::fputs(tg::catalogueJson().c_str(), stdout);
            std::fputc('\n', stdout);
            return 0;
        }
        if (arg == "--json") {
            json = true;
            continue;
        }
        if (arg == "--swap-controls") {
            options.swappedControls = true;
            continue;
        }
        // The options without a value have all been handled above, so whatever gets here must have
        // another argument after it.
        if (i + 1 >= argc) {
            usage(stderr);
            return fail(arg + " needs a value");
        }
        // Steps over the value so the loop does not read it as an option. It is taken as it
        // stands, even when it starts with dashes.
        const std::string value = argv[++i];
        const std::string bad = "bad value for " + arg + ": \"" + value + "\"";
        std::string name, level;
        if (arg == "--tractor") {
            options.tractor = value;
        } else if (arg == "--part") {
            if (!splitPair(value, name, level)) return fail(bad);
            // Parts add up in the order given, whereas a repeated single-value option such as
            // --tractor keeps only the last one.
            options.parts.emplace_back(name, level);
        } else if (arg == "--gas" || arg == "--engine-oil" || arg == "--gear-oil") {
            std::optional<double> n;
            // The number is read only after the split has worked, as level is not filled before
            // that.
            if (!splitPair(value, name, level) || !(n = readNumber(level))) return fail(bad);
            // The nested conditional names the option field itself, not a copy, so a single
            // assignment fills the right one: "--gear-oil X=3" stores {X, 3} in gearOil.
            tg::ServiceLevelOption service{name, *n};
            (arg == "--gas"          ? options.gas
             : arg == "--engine-oil" ? options.engineOil
                                     : options.gearOil) = service;
        } else if (arg == "--nitrous") {
            if (!(options.nitrous = readNumber(value))) return fail(bad);
        } else if (arg == "--gears") {
            if (!(options.gears = parseList(value))) return fail(bad);
        } else if (arg == "--dt") {
            std::optional<double> dt = readNumber(value);
            if (!dt || *dt <= 0) return fail(bad);
            // A fixed frame time is stored as a list of one, in the same field that --dt-cycle
            // fills, so the later of the two options wins.
            options.frameSeconds = {*dt};
        } else if (arg == "--dt-cycle") {
            std::optional<std::vector<double>> cycle = parseList(value);
            if (!cycle) return fail(bad);
            options.frameSeconds = *cycle;
        } else if (arg == "--throttle" || arg == "--clutch") {
            std::string error;
            // Both schedules share one parser and differ only in the field they fill. The parser's
            // own error text is added to the message.
            if (!tg::parseSchedule(value, arg == "--throttle" ? options.throttle : options.clutch,
                                   error)) {
                return fail(bad + ": " + error);
            }
        } else if (arg == "--nitrous-at") {
            if (!(options.nitrousAt = readNumber(value))) return fail(bad);
        } else if (arg == "--randomness") {
            if (!(options.randomness = readNumber(value))) return fail(bad);
        } else if (arg == "--seed") {
            std::optional<double> seed = readNumber(value);
            // Only whole numbers from zero up are accepted: 3 passes, 2.5 and -1 are refused.
            if (!seed || *seed < 0 || *seed != std::floor(*seed)) return fail(bad);
            options.seed = tg::seedFromClock(*seed);
        } else if (arg == "--goal") {
            if (!(options.goal = readNumber(value))) return fail(bad);
        } else if (arg == "--payout") {
            if (!(options.payout = readNumber(value))) return fail(bad);
        } else if (arg == "--max-seconds") {
            std::optional<double> s = readNumber(value);
            if (!s || *s <= 0) return fail(bad);
            options.maxSeconds = *s;
        } else {
            usage(stderr);
            return fail("unknown option " + arg);
        }
    }
    // Checks that concern the options as a whole wait until the loop is done, so the order on the
    // command line does not matter.
    if (options.tractor.empty()) {
        usage(stderr);
        return fail("--tractor is required");
    }
    // The rule goes one way only: a goal without a payout is accepted.
    if (options.payout && !options.goal) return fail("--payout needs --goal");

    const tg::PullSimulationResult result = tg::runPullSimulation(options);
    // A pull that could not be run ends with code 2, like a bad argument, and leaves stdout empty,
    // so a script reading the JSON never gets a partial result.
    if (!result.ok) return fail(result.error);
    const std::string out = json ? tg::pullResultJson(result) : tg::pullResultText(options, result);
    std::fputs(out.c_str(), stdout);
    return 0;
}
