// tillgrove-balance: the balance report and its checks.
//   tillgrove-balance [--report FILE.md] [--picture FILE.svg] [--check]
// Prints the report; with --check exits 1 when a balance check fails.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "balance.h"

namespace {

// A path that cannot be opened puts the stream in a failed state, the insertion then does nothing,
// and the one test at the end reports it as false. Binary mode keeps the line ends exactly as they
// are in the text.
bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// "out/pic.svg" gives "pic.svg"; a path without a slash comes back whole, and one that ends in a
// slash gives an empty name.
std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    std::string report, picture;
    bool checkOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that comes last without its value fails the i + 1 test and falls through to
        // the usage message and exit code 2.
        if (arg == "--report" && i + 1 < argc) {
            report = argv[++i];
        } else if (arg == "--picture" && i + 1 < argc) {
            picture = argv[++i];
        } else if (arg == "--check") {
            checkOnly = true;
        } else {
            std::fprintf(stderr,
                         "usage: tillgrove-balance [--report FILE.md] [--picture FILE.svg] "
                         "[--check]\n");
            return 2;
        }
    }

    // Has to come before the first pull, since each pull makes its own scratch directory.
    tg::preferMemoryScratch();
    const auto started = std::chrono::steady_clock::now();
    tg::Balance balance;
    // How long the search takes, on stderr so the report stays the same run to run.
    auto timing = [&] {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const int setups = std::max(1, balance.setupsSearched());
        std::fprintf(stderr, "%d set-ups searched, %d pulls, %.1f s in all, %.0f ms a set-up\n",
                     setups, balance.pullsRun(), seconds, 1000 * seconds / setups);
    };
    // With --check alone only the check lines are printed. Together with a file option the full
    // report is made instead, and the checks just decide the exit code at the end.
    if (checkOnly && report.empty() && picture.empty()) {
        bool ok = true;
        for (const tg::Check& c : balance.checks()) {
            std::printf("%s: %s (%s)\n", c.passed ? "pass" : "FAIL", c.name.c_str(),
                        c.detail.c_str());
            // The loop goes on after a failure, so one run lists every failed check.
            ok = ok && c.passed;
        }
        timing();
        return ok ? 0 : 1;
    }

    const std::string markdown =
        balance.reportMarkdown(picture.empty() ? "balance.svg" : baseName(picture));
    // Printed before the files are written, so an unwritable path still leaves the report on
    // stdout.
    std::fputs(markdown.c_str(), stdout);
    if (!report.empty() && !writeFile(report, markdown)) {
        std::fprintf(stderr, "cannot write %s\n", report.c_str());
        return 1;
    }
    if (!picture.empty() && !writeFile(picture, balance.pictureSvg())) {
        std::fprintf(stderr, "cannot write %s\n", picture.c_str());
        return 1;
    }
    timing();
    if (checkOnly) {
        for (const tg::Check& c : balance.checks())
            if (!c.passed) return 1;
    }
    return 0;
}
