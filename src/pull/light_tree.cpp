/*
 * Counts lamps whose time has come: 2.5 seconds gives two.
 */
#include "pull/light_tree.h"

namespace tg {

int treeLampsLit(double countdownSeconds) {
    int lit = 0;
    for (double at : TREE_LAMP_SECONDS)
        if (countdownSeconds >= at) ++lit;
    return lit;
}

}  // namespace tg
