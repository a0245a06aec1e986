#pragma once

#include <QHashFunctions>
#include <QStringView>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace quillet {

// The drawing tools, in the order the toolbar lists them. Their string names
// are part of the sidecar format.
enum class PresentationTool { interact, laser, pen, arrow, rectangle, circle, hand };

inline constexpr std::array<PresentationTool, 7> allPresentationTools = {
    PresentationTool::interact, PresentationTool::laser,     PresentationTool::pen,
    PresentationTool::arrow,    PresentationTool::rectangle, PresentationTool::circle,
    PresentationTool::hand,
};

// True for the tools whose input becomes a mark on the timeline.
constexpr bool draws(PresentationTool tool) {
    return tool == PresentationTool::pen || tool == PresentationTool::arrow ||
           tool == PresentationTool::rectangle || tool == PresentationTool::circle;
}

// The fixed string name ("interact", "laser", ...); empty for a value outside
// the enumeration.
std::string_view toolName(PresentationTool tool);

// The tool with exactly this name (case-sensitive), or nothing.
std::optional<PresentationTool> toolFromName(QStringView name);

inline size_t qHash(PresentationTool tool, size_t seed = 0) noexcept {
    return ::qHash(static_cast<int>(tool), seed);
}

} // namespace quillet
