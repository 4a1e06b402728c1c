/*
 * Picks the engine-speed dial's picture by exact class name; other classes get the Pro dial.
 */
#include "pull/gauges.h"

namespace tg {

std::string rpmGaugeFace(const std::string& tractorClass) {
    if (tractorClass == "Hot Farm") return "ui/controls/RPM_26Turbo.png";
    if (tractorClass == "Super Farm") return "ui/controls/RPM_30Turbo.png";
    return "ui/controls/RPM_Pro.png";
}

}  // namespace tg
