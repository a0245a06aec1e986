#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace quillet {

// The user's accessibility and appearance choices as the desktop states them:
// GNOME's settings where gsettings knows them, overridden by QUILLET_REDUCE_MOTION,
// QUILLET_REDUCE_TRANSPARENCY, QUILLET_INCREASE_CONTRAST ("1" or "0") and
// QUILLET_COLOR_SCHEME ("dark" or "light").
class DesktopPreferences : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY changed)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency NOTIFY changed)
    Q_PROPERTY(bool increaseContrast READ increaseContrast NOTIFY changed)
    Q_PROPERTY(bool prefersDark READ prefersDark NOTIFY changed)

public:
    explicit DesktopPreferences(QObject* parent = nullptr);
    ~DesktopPreferences() override;

    bool reduceMotion() const { return m_reduceMotion; }
    bool reduceTransparency() const { return m_reduceTransparency; }
    bool increaseContrast() const { return m_increaseContrast; }
    bool prefersDark() const { return m_prefersDark; }

    // Reads the desktop's settings again, without blocking; `changed` follows
    // when a value differs.
    void refresh();

signals:
    void changed();

private:
    void read(const QString& schema, const QString& key, bool* target,
              bool (*interpret)(const QString& value));
    void update(bool* target, bool value);

    std::optional<bool> m_envReduceMotion;
    std::optional<bool> m_envReduceTransparency;
    std::optional<bool> m_envIncreaseContrast;
    std::optional<bool> m_envPrefersDark;
    bool m_reduceMotion = false;
    bool m_reduceTransparency = false;
    bool m_increaseContrast = false;
    bool m_prefersDark = false;
    QString m_gsettings;
};

} // namespace quillet
