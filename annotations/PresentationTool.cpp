/*
 * Maps each tool to its fixed text name and back; the reverse lookup goes through toolName, so the
 * switch is the one place where names are spelled.
 */
#include "PresentationTool.h"

#include <QLatin1StringView>

namespace quillet {

std::string_view toolName(PresentationTool tool) {
    switch (tool) {
    case PresentationTool::interact:
        return "interact";
    case PresentationTool::laser:
        return "laser";
    case PresentationTool::pen:
        return "pen";
    case PresentationTool::arrow:
        return "arrow";
    case PresentationTool::rectangle:
        return "rectangle";
    case PresentationTool::circle:
        return "circle";
    case PresentationTool::hand:
        return "hand";
    }
    return {};
}

std::optional<PresentationTool> toolFromName(QStringView name) {
    // A tool left out of allPresentationTools would still have a name but could not be found by
    // it.
    for (PresentationTool tool : allPresentationTools) {
        const std::string_view candidate = toolName(tool);
        if (name == QLatin1StringView(candidate.data(), qsizetype(candidate.size()))) {
            return tool;
        }
    }
    return std::nullopt;
}

} // namespace quillet
