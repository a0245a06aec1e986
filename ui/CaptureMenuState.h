#pragma once

#include <QObject>

namespace quillet {

// The panel's own interface state: which capture type is chosen and whether
// the options are expanded. Survives hiding the panel.
class CaptureMenuState : public QObject {
    Q_OBJECT
    // 0 records video, 1 takes a screenshot.
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(bool settings READ settings WRITE setSettings NOTIFY settingsChanged)

public:
    explicit CaptureMenuState(QObject* parent = nullptr)
        : QObject(parent) {}

    int tab() const { return m_tab; }
    void setTab(int tab);
    bool settings() const { return m_settings; }
    void setSettings(bool settings);

signals:
    void tabChanged();
    void settingsChanged();

private:
    int m_tab = 0;
    bool m_settings = false;
};

} // namespace quillet
