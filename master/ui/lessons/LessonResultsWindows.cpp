#include "master/ui/lessons/LessonResultsWindows.h"

#include <QFileDialog>

namespace varnel::master {

LessonResultsWindows::LessonResultsWindows(TMainObject& main, QWidget* ownerWindow)
    : owner(ownerWindow), results(main, opener)
{
    connect(&results, &lessons::LessonResultsTools::exportFolderRequested, this, &LessonResultsWindows::askForFolder);
}

LessonResultsWindows::~LessonResultsWindows() = default;

QFileDialog* LessonResultsWindows::folderDialog() const
{
    return dialog;
}

void LessonResultsWindows::askForFolder(const QString& distributionIdent)
{
    if (dialog)
        dialog->close(); // one export at a time
    // Opened without an event loop of its own; the choice arrives as fileSelected.
    auto* chooser = new QFileDialog(owner, lessons::LessonResultsTools::ExportFolderTitle, QDir::homePath());
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    chooser->setWindowModality(Qt::ApplicationModal);
    connect(chooser, &QFileDialog::fileSelected, &results,
        [this, distributionIdent](const QString& folder) { results.ExportTo(distributionIdent, folder); });
    dialog = chooser;
    chooser->open();
}

} // namespace varnel::master
