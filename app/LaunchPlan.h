#pragma once

#include "LaunchCommand.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace quillet {

// The self-verification modes a launch switch can start.
enum class SelfCheck { presentation, cameraStop, liveControls, windowControls, interface };

// What the command line asks of a launch.
struct LaunchPlan {
    // In the order of the switch table, each at most once.
    std::vector<SelfCheck> selfChecks;
    // False when any argument begins with "--verify-", known or not.
    bool showPanel = true;
    // The command to carry out once launched, instead of opening the panel.
    std::optional<LaunchCommand> command;

    bool operator==(const LaunchPlan&) const = default;
};

// Reads the process arguments, the program path included.
LaunchPlan planLaunch(const QStringList& arguments);

} // namespace quillet
