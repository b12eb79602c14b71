#include "master/ui/lessons/TLessonEditDlg.h"

#include "master/core/TMainObject.h"
#include "master/ui/lessons/TLessonPrgSearchDlg.h"

#include "ui_TLessonEditDlg.h"

#include <QEvent>
#include <QFileDialog>
#include <QListWidgetItem>

namespace varnel::master {

namespace {

void showText(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

TLessonEditDlg::TLessonEditDlg(TMainObject& main, const OpenHelpTopic& help, QWidget* parent)
    : QDialog(parent), ui(new Ui::TLessonEditDlg), main(main), editLogic(main)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    ui->Tree->setColumnHidden(1, true);
    LessonFlagBoxes::fillRestrictions(*ui->F1Box);
    switches = LessonFlagBoxes::switchBoxes(*this);
    options = LessonFlagBoxes::optionBoxes(*this);

    using Logic = lessons::TLessonEditLogic;
    connect(ui->Edit1, &QLineEdit::textEdited, this, [this](const QString& text) { editLogic.setName(text); });
    connect(ui->ThemeBox, &QComboBox::activated, this, [this](int index) { editLogic.setSubjectArea(index); });
    connect(ui->TimeEdit, &QSpinBox::valueChanged, this, [this](int value) {
        if (!filling)
            editLogic.setTime(value);
    });
    const std::pair<QLineEdit*, void (Logic::*)(const QString&)> edits[] = {{ui->Edit2, &Logic::setInstructionPath},
        {ui->Edit3, &Logic::setWorksheetPath}, {ui->Edit4, &Logic::setOpenProg}, {ui->Edit5, &Logic::setUrl},
        {ui->Edit6, &Logic::setFreeTemplate}};
    for (const auto& [edit, set] : edits)
        connect(edit, &QLineEdit::textEdited, this, [this, set = set](const QString& text) { (editLogic.*set)(text); });
    for (const auto& [box, which] : switches)
        connect(box, &QCheckBox::clicked, this, [this, which = which](bool checked) {
            editLogic.setBox(which, checked);
            showState(false);
        });
    for (std::size_t i = 0; i < options.size(); ++i)
        connect(options[i], &QCheckBox::toggled, this, [this, i](bool checked) {
            if (!filling)
                editLogic.setBrowserOption(i, checked);
        });
    connect(ui->F1Box, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!filling)
            editLogic.setRestriction(std::size_t(ui->F1Box->row(item)), item->checkState() == Qt::Checked);
    });

    // A click into these fields marks the lesson modified, as typing does.
    clickFields = {{ui->Edit2, Field::Instruction}, {ui->Edit3, Field::Worksheet}, {ui->Edit4, Field::OpenProg},
        {ui->Edit5, Field::Url}, {ui->Edit6, Field::FreeTemplate}, {ui->TimeEdit, Field::Time},
        {ui->F1Box->viewport(), Field::Restrictions}};
    if (auto* spinEdit = ui->TimeEdit->findChild<QLineEdit*>())
        clickFields.emplace_back(spinEdit, Field::Time);
    for (const auto& [watched, field] : clickFields)
        watched->installEventFilter(this);

    connect(ui->InstructionButton, &QPushButton::clicked, this, [this] { pickFile(ui->Edit2, &Logic::setInstructionPath); });
    connect(ui->TemplateButton, &QPushButton::clicked, this, [this] { pickFile(ui->Edit3, &Logic::setWorksheetPath); });
    connect(ui->FreeTemplateButton, &QPushButton::clicked, this, [this] { pickFile(ui->Edit6, &Logic::setFreeTemplate); });
    connect(ui->ProgramButton, &QPushButton::clicked, this, [this] { choosePrograms(false); });
    connect(ui->ProgramsButton, &QPushButton::clicked, this, [this] { choosePrograms(true); });

    connect(ui->CloseButton, &QPushButton::clicked, this, &TLessonEditDlg::reject);
    connect(ui->NewButton, &QPushButton::clicked, this, [this] {
        editLogic.New();
        showState(true);
    });
    connect(ui->SaveButton, &QPushButton::clicked, this, [this] {
        editLogic.Save();
        showState(true);
    });
    bindHelpButton(*ui->HelpButton, QStringLiteral("benutzerverwaltung"), help);
}

TLessonEditDlg::~TLessonEditDlg() = default;

void TLessonEditDlg::EditLesson(int mode, const QString& ident)
{
    editLogic.open(mode, ident);
    filling = true;
    ui->ThemeBox->clear();
    for (const db::NamedRow& area : editLogic.subjectAreas())
        ui->ThemeBox->addItem(area.sign.trimmed(), area.ident.trimmed());
    filling = false;
    showState(true);
    open();
}

bool TLessonEditDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress)
        for (const auto& [field, which] : clickFields)
            if (field == watched)
                editLogic.clickInto(which);
    return QDialog::eventFilter(watched, event);
}

void TLessonEditDlg::reject()
{
    // "Schließen", Escape and the window's close button alike.
    if (editLogic.Close())
        done(QDialog::Accepted);
    else
        showState(true);
}

void TLessonEditDlg::pickFile(QLineEdit* edit, void (lessons::TLessonEditLogic::*set)(const QString&))
{
    if (files)
        return;
    files = new QFileDialog(this, QString(), QString(), QStringLiteral("Alle Dateien (*)"));
    files->setAttribute(Qt::WA_DeleteOnClose);
    files->setFileMode(QFileDialog::ExistingFile);
    files->setAcceptMode(QFileDialog::AcceptOpen);
    files->setOption(QFileDialog::DontUseNativeDialog);
    connect(files, &QFileDialog::fileSelected, this, [this, edit, set](const QString& path) {
        (editLogic.*set)(QDir::toNativeSeparators(path));
        edit->setText(QDir::toNativeSeparators(path));
    });
    files->open();
}

void TLessonEditDlg::choosePrograms(bool several)
{
    if (programChooser)
        return;
    programChooser = new TLessonPrgSearchDlg(main, this);
    connect(programChooser, &QDialog::finished, this, [this, several, chooser = programChooser](int result) {
        if (result != QDialog::Accepted || !chooser)
            return;
        const lessons::TLessonPrg& chosen = chooser->chosen();
        if (several)
            editLogic.replaceAllowedPrograms(chosen);
        else
            editLogic.chooseOpenProgram(chosen.empty() ? std::nullopt : std::optional(chosen.front()));
        showState(false);
    });
    programChooser->ChoosePrograms(several);
}

void TLessonEditDlg::showState(bool moveFocus)
{
    using Control = lessons::TLessonEditLogic::Control;
    filling = true;
    ui->Label3->setText(editLogic.header());
    showText(ui->Edit1, editLogic.name());
    ui->ThemeBox->setCurrentIndex(editLogic.subjectAreaIndex());
    ui->TimeEdit->setValue(editLogic.time());
    for (const auto& [box, which] : switches)
        box->setChecked(editLogic.box(which));
    showText(ui->Edit2, editLogic.instructionPath());
    showText(ui->Edit3, editLogic.worksheetPath());
    showText(ui->Edit4, editLogic.openProg());
    showText(ui->Edit5, editLogic.url());
    showText(ui->Edit6, editLogic.freeTemplate());
    for (std::size_t i = 0; i < options.size(); ++i)
        options[i]->setChecked(editLogic.browserOptions()[i]);
    LessonFlagBoxes::showRestrictions(*ui->F1Box, editLogic.restrictions());
    ui->Tree->clear();
    for (const db::LessonProgramRow& program : editLogic.programs())
        new QTreeWidgetItem(ui->Tree, {program.sign, program.path});
    ui->Label10->setText(editLogic.stamp());

    const bool instruction = editLogic.enabled(Control::Instruction);
    ui->Edit2->setEnabled(instruction);
    ui->InstructionButton->setEnabled(instruction);
    const bool worksheet = editLogic.enabled(Control::Worksheet);
    ui->Edit3->setEnabled(worksheet);
    ui->TemplateButton->setEnabled(worksheet);
    ui->AutoOpenBox->setEnabled(editLogic.enabled(Control::AutoOpenBox));
    const bool openProg = editLogic.enabled(Control::OpenProg);
    ui->Edit4->setEnabled(openProg);
    ui->ProgramButton->setEnabled(openProg);
    ui->ProgramsButton->setEnabled(editLogic.enabled(Control::AllowedPrograms));
    const bool browser = editLogic.enabled(Control::Browser);
    ui->Edit5->setEnabled(browser);
    for (QCheckBox* box : options)
        box->setEnabled(browser);
    const bool freeTemplate = editLogic.enabled(Control::FreeTemplate);
    ui->Edit6->setEnabled(freeTemplate);
    ui->FreeTemplateButton->setEnabled(freeTemplate);
    filling = false;

    if (!moveFocus)
        return;
    switch (editLogic.focus()) {
    case Field::SubjectArea: ui->ThemeBox->setFocus(); break;
    case Field::Instruction: ui->Edit2->setFocus(); break;
    case Field::Worksheet: ui->Edit3->setFocus(); break;
    default: ui->Edit1->setFocus(); break;
    }
}

} // namespace varnel::master
