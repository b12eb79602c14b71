#include "master/ui/admin/TZEMADOSaveValuesDlg.h"

#include "master/core/admin/GridModel.h"
#include "ui_TZEMADOSaveValuesDlg.h"

#include <QFileDialog>
#include <QFileInfo>

namespace varnel::master {

TZEMADOSaveValuesDlg::TZEMADOSaveValuesDlg(const admin::GridModel& gridModel, UserPrompt& userPrompt, QWidget* parent)
    : QDialog(parent), ui(new Ui::TZEMADOSaveValuesDlg), model(gridModel), prompt(userPrompt)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    ui->SaveButton->setEnabled(false);
    for (QRadioButton* format : {ui->FormatText, ui->FormatExcel, ui->FormatHtml, ui->FormatXml})
        connect(format, &QRadioButton::toggled, this, [this] { ui->SaveButton->setEnabled(chosenFormat().has_value()); });
    connect(ui->SaveButton, &QPushButton::clicked, this, &TZEMADOSaveValuesDlg::save);
    connect(ui->CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    chooseFile = [](QWidget* owner, const QString& filter) {
        return QFileDialog::getSaveFileName(owner, QString(), QString(), filter);
    };
}

TZEMADOSaveValuesDlg::~TZEMADOSaveValuesDlg() = default;

std::optional<admin::ExportFormat> TZEMADOSaveValuesDlg::chosenFormat() const
{
    if (ui->FormatText->isChecked())
        return admin::ExportFormat::Text;
    if (ui->FormatExcel->isChecked())
        return admin::ExportFormat::Excel;
    if (ui->FormatHtml->isChecked())
        return admin::ExportFormat::Html;
    if (ui->FormatXml->isChecked())
        return admin::ExportFormat::Xml;
    return std::nullopt;
}

QString TZEMADOSaveValuesDlg::filterFor(admin::ExportFormat format)
{
    switch (format) {
    case admin::ExportFormat::Text: return QStringLiteral("Textdateien (*.TXT)");
    case admin::ExportFormat::Excel: return QStringLiteral("Microsoft Excel (*.XLS)");
    case admin::ExportFormat::Html: return QStringLiteral("Internet (*.HTML)");
    case admin::ExportFormat::Xml: return QStringLiteral("Internet (*.XML)");
    }
    return {};
}

QString TZEMADOSaveValuesDlg::withExtension(const QString& file, admin::ExportFormat format)
{
    if (file.isEmpty() || !QFileInfo(file).suffix().isEmpty())
        return file;
    // The filter's own extension: "Textdateien (*.TXT)" gives ".TXT".
    const QString filter = filterFor(format);
    const qsizetype star = filter.lastIndexOf(QStringLiteral("*."));
    return file + filter.mid(star + 1, filter.size() - star - 2);
}

void TZEMADOSaveValuesDlg::save()
{
    const auto format = chosenFormat();
    if (!format)
        return;
    const QString file = withExtension(chooseFile(this, filterFor(*format)), *format);
    if (file.isEmpty())
        return;
    try {
        admin::exportTable(*format, admin::ExportTable::fromModel(model), file);
    } catch (const std::exception& error) {
        prompt.error(QString::fromUtf8(error.what()));
    }
}

} // namespace varnel::master
