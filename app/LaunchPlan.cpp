/*
 * Builds the launch plan from the arguments: self-checks and panel visibility from the "--verify-"
 * switches, the command from readCommandLine.
 */
#include "LaunchPlan.h"

#include <array>
#include <utility>

namespace quillet {

LaunchPlan planLaunch(const QStringList& arguments) {
    static constexpr std::array<std::pair<const char*, SelfCheck>, 5> switches{{
        {"--verify-presentation", SelfCheck::presentation},
        {"--verify-camera-stop", SelfCheck::cameraStop},
        {"--verify-live-controls", SelfCheck::liveControls},
        {"--verify-window-controls", SelfCheck::windowControls},
        {"--verify-interface", SelfCheck::interface},
    }};
    LaunchPlan plan;
    // Walking the table instead of the arguments fixes the order and collapses a repeated switch.
    for (const auto& [name, check] : switches) {
        if (arguments.contains(QLatin1String(name))) {
            plan.selfChecks.push_back(check);
        }
    }
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("--verify-"))) {
            plan.showPanel = false;
            break;
        }
    }
    const CommandLine line = readCommandLine(arguments);
    // Help and usage errors leave the command empty, so the plan alone cannot tell them from a
    // plain launch.
    if (line.action == CommandLine::Action::launch) {
        plan.command = line.command;
    }
    return plan;
}

} // namespace quillet
