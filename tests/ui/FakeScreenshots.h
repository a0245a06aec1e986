#pragma once

#include <QObject>
#include <QString>

namespace quillet::test {

// Stands in for ScreenshotService in the view: the same properties and
// operations (a test checks the names match), with state the test sets.
class FakeScreenshots : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString message MEMBER message NOTIFY changed)
    Q_PROPERTY(bool capturing MEMBER capturing NOTIFY changed)
    Q_PROPERTY(QString lastURL MEMBER lastURL NOTIFY changed)
    Q_PROPERTY(bool needsPermission MEMBER needsPermission NOTIFY changed)
    Q_PROPERTY(int mode MEMBER mode NOTIFY changed)
    Q_PROPERTY(bool shortcutReady MEMBER shortcutReady NOTIFY changed)
    Q_PROPERTY(bool showsResult MEMBER showsResult NOTIFY changed)
    Q_PROPERTY(bool everyMonitor MEMBER everyMonitor NOTIFY changed)

public:
    QString message = QStringLiteral("Press Alt three times to select an area");
    bool capturing = false;
    QString lastURL;
    bool needsPermission = false;
    int mode = 0;
    bool shortcutReady = false;
    bool showsResult = false;
    bool everyMonitor = false;
    int captures = 0;
    int shortcutRequests = 0;

    // Sets a property and tells the view.
    template <typename T>
    void set(T& field, T value) {
        field = std::move(value);
        emit changed();
    }

    Q_INVOKABLE void capture() { ++captures; }
    Q_INVOKABLE void enableShortcut() { ++shortcutRequests; }

signals:
    void changed();
};

} // namespace quillet::test
