#pragma once

// Drives the headless GNOME desktop (scripts/gnome-desktop) as a user
// would: keys and the pointer through mutter's remote-desktop interface, the
// screen-sharing chooser through the accessibility bus.

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QRasterWindow>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <vector>

class QScreen;

namespace quillet::e2e {

// Inside scripts/gnome-desktop.
bool inGnomeDesktop();

// scripts/gnome-input with these arguments; true when it worked.
bool gnomeInput(const QStringList& arguments);

// Answers the next chooser ("share" with the row whose text contains `row`,
// or "cancel") while the test goes on; wait() tells how it went.
class ChooserAnswer {
public:
    ChooserAnswer(const QString& command, const QString& row = QString());
    ~ChooserAnswer();
    // True when the script found the dialog and answered it.
    bool wait(int ms = 30000);
    QString output() const;

private:
    std::unique_ptr<QProcess> m_process;
    QString m_output;
};

// Answers Quillet's area selection once it shows, while the test goes on:
// each input in turn through gnome-input. Remembers the screen it was on.
class AreaSelectionAnswer {
public:
    explicit AreaSelectionAnswer(std::vector<QStringList> inputs);
    bool answered() const { return m_answered; }
    QScreen* shownOn() const { return m_screen; }

private:
    QTimer m_timer;
    bool m_answered = false;
    QScreen* m_screen = nullptr;
};

// A window in one colour. The compositor places it; full screen, its place
// is known.
class FlatWindow : public QRasterWindow {
public:
    explicit FlatWindow(QColor colour, QString title = QStringLiteral("Quillet test window"));
    // Shows it (full screen or at its size) and waits until it is on screen.
    bool showAndWait(bool fullScreen);
    // Repaints in the colour and lets the compositor have the frame.
    void paintNow(QColor colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
};

// The image on the clipboard as another application pastes it (wl-paste),
// or a null image.
QImage pastedImage();

// Keeps a pointer and a keyboard in the seat while it lives: headless mutter
// has neither otherwise, and with no keyboard there is no clipboard.
class HeldPointer {
public:
    HeldPointer(int x, int y);
    ~HeldPointer();

private:
    QProcess m_process;
};

// Waits for Quillet's save dialog and answers it from the keyboard.
bool answerSaveDialogOnGnome(const QString& name, int timeoutMs = 15000);

} // namespace quillet::e2e
