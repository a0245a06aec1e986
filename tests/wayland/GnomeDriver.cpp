#include "GnomeDriver.h"

#include "e2e/DesktopDriver.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace quillet::e2e {

bool inGnomeDesktop() {
    return !qEnvironmentVariableIsEmpty("QUILLET_DESKTOP_WAYLAND");
}

bool gnomeInput(const QStringList& arguments) {
    const ProcessResult r = run(qEnvironmentVariable("QUILLET_DESKTOP_INPUT"), arguments);
    if (r.exitCode != 0) {
        qWarning("gnome-input %s: %s", qPrintable(arguments.join(u' ')), r.err.constData());
    }
    return r.exitCode == 0;
}

AreaSelectionAnswer::AreaSelectionAnswer(std::vector<QStringList> inputs) {
    QObject::connect(&m_timer, &QTimer::timeout, [this, inputs = std::move(inputs)] {
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            if (!m_answered && w->title() == u"Quillet area selection" && w->isExposed()) {
                m_answered = true;
                m_screen = w->screen();
                // It takes input a moment after it shows.
                spin(500);
                for (const QStringList& input : inputs) {
                    gnomeInput(input);
                    spin(200);
                }
            }
        }
    });
    m_timer.start(300);
}

ChooserAnswer::ChooserAnswer(const QString& command, const QString& row)
    : m_process(std::make_unique<QProcess>()) {
    QStringList arguments{command};
    // An empty row is left out, not passed as an empty argument, so "cancel" runs with that one
    // word.
    if (!row.isEmpty()) {
        arguments << row;
    }
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(qEnvironmentVariable("QUILLET_DESKTOP_CHOOSER"), arguments);
}

ChooserAnswer::~ChooserAnswer() {
    // A script still waiting here could otherwise answer the chooser of a later test.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

bool ChooserAnswer::wait(int ms) {
    waitUntil(
        [&] {
            m_output += QString::fromUtf8(m_process->readAll());
            return m_process->state() == QProcess::NotRunning;
        },
        ms);
    // Takes what arrived after the last poll's read, also when the wait timed out.
    m_output += QString::fromUtf8(m_process->readAll());
    // A timeout gives false because the process still runs; the exit code means something only
    // after a normal exit.
    return m_process->state() == QProcess::NotRunning &&
           m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
}

QString ChooserAnswer::output() const {
    return m_output;
}

QImage pastedImage() {
    const ProcessResult png = run("wl-paste", {"--no-newline", "--type", "image/png"}, 10000);
    return png.exitCode == 0 ? QImage::fromData(png.out, "PNG") : QImage();
}

HeldPointer::HeldPointer(int x, int y) {
    m_process.start(qEnvironmentVariable("QUILLET_DESKTOP_INPUT"),
                    {"hold", QString::number(x), QString::number(y), "600"});
    m_process.waitForStarted(5000);
    spin(800);
}

HeldPointer::~HeldPointer() {
    m_process.kill();
    m_process.waitForFinished(2000);
}

FlatWindow::FlatWindow(QColor colour, QString title)
    : m_colour(colour) {
    setTitle(title);
}

bool FlatWindow::showAndWait(bool fullScreen) {
    if (fullScreen) {
        showFullScreen();
    } else {
        show();
    }
    if (!waitUntil([this] { return isExposed(); }, 10000)) {
        return false;
    }
    spin(300);
    return true;
}

void FlatWindow::paintNow(QColor colour) {
    m_colour = colour;
    update();
    // Runs the paint that update() queued before returning, with user input left in the queue.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void FlatWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), height()), m_colour);
}

bool answerSaveDialogOnGnome(const QString& name, int timeoutMs) {
    QFileDialog* dialog = nullptr;
    const bool shown = waitUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<QFileDialog*>(w);
                    d && d->isVisible() && d->isActiveWindow()) {
                    dialog = d;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    if (!shown) {
        return false;
    }
    spin(300);
    // Typed again while the name field does not read it: on a busy machine
    // the dialog is up before it takes the keyboard.
    QPointer<QFileDialog> watched(dialog);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!gnomeInput({"combo", "ctrl", "a"}) || !gnomeInput({"type", name})) {
            return false;
        }
        if (!field || waitUntil([&] { return !watched || field->text() == name; }, 2000)) {
            break;
        }
    }
    return gnomeInput({"key", "Return"});
}

} // namespace quillet::e2e
