#include "SaveLocationPrompt.h"

#include "base/Awaitables.h"

#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <memory>

namespace quillet {

namespace {
// deleteLater leaves the deletion to the event loop, so Qt code still working on the dialog does
// not lose it midway.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};
} // namespace

Task<std::optional<QString>> askWithFileDialog(SaveLocationRequest request) {
    // The dialog lives as long as this task, however the task ends.
    std::unique_ptr<QFileDialog, DeleteLater> dialog(new QFileDialog(nullptr, request.title));
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(request.nameFilter);
    dialog->setDefaultSuffix(request.defaultSuffix);
    dialog->setDirectory(request.folder);
    dialog->selectFile(request.proposedName);
    // The non-native dialog has no message area; the sentence goes below the
    // file fields.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
        auto* label = new QLabel(request.message, dialog.get());
        label->setObjectName(QStringLiteral("saveMessage"));
        label->setWordWrap(true);
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
    dialog->setAccessibleDescription(request.message);

    dialog->open();
    dialog->raise();
    dialog->activateWindow();
    // Typing replaces the name and keeps the extension, once the dialog has
    // done its own selecting as it is shown.
    QTimer::singleShot(0, dialog.get(),
                       [edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")),
                        name = request.proposedName] {
                           if (edit && edit->text() == name) {
                               const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
                               edit->setSelection(0, int(dot > 0 ? dot : name.size()));
                           }
                       });
    const int result = co_await nextSignal(static_cast<QDialog*>(dialog.get()), &QDialog::finished);

    const QStringList files = dialog->selectedFiles();
    if (result != QDialog::Accepted || files.isEmpty() || files.front().isEmpty()) {
        co_return std::nullopt;
    }
    co_return files.front();
}

} // namespace quillet
