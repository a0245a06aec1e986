#include "CaptureMenuState.h"

namespace quillet {

void CaptureMenuState::setTab(int tab) {
    if (m_tab == tab) {
        return;
    }
    m_tab = tab;
    emit tabChanged();
}

void CaptureMenuState::setSettings(bool settings) {
    if (m_settings == settings) {
        return;
    }
    m_settings = settings;
    emit settingsChanged();
}

} // namespace quillet
