#pragma once

#include <QObject>

namespace quillet {

// The options' "Show typed text": whether plain typed characters are kept
// with a recording's input, beside the key combinations. Off unless chosen
// (typed passwords would be kept with the recording), remembered in the
// settings. Main thread only.
class TypedTextSetting : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool on READ on WRITE setOn NOTIFY onChanged)

public:
    explicit TypedTextSetting(QObject* parent = nullptr);

    bool on() const { return m_on; }
    void setOn(bool on);
    // What the settings hold now, as a recording starts.
    static bool stored();

signals:
    void onChanged();

private:
    bool m_on = false;
};

} // namespace quillet
