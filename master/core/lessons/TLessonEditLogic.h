#pragma once
// The lesson editor ("Aufgabe") without its window: one lesson of the signed-in teacher with its
// name, subject area, working time, switches, documents, worksheet program, browser start address
// and options, restrictions, result document and allowed programs. Mode 1 makes a new lesson (its
// ident and empty folder exist from the start; leaving it unsaved removes the folder again while
// it is empty), mode 2 changes one. Which controls are enabled follows from the check boxes.
//
// The save step refuses a lesson without a name or without a subject area, and copies picked
// documents into the lesson folder as "Lesson_"/"Template_" + file name; a document that cannot be
// copied stops the save and keeps the stored name. The modified mark is cleared only when the
// editor is opened. Allowed programs are stored at once when chosen, in one transaction.
// Main thread only.
#include "master/core/EditorDialog.h"
#include "master/core/db/Lessons.h"
#include "master/core/lessons/LessonSwitch.h"

#include "common/LessonFlags.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace varnel::master {
class TMainObject;
}

namespace varnel::master::lessons {

class TLessonEditLogic {
public:
    static inline const QString& NewHeader = EditorDialog::NewHeader;
    static inline const QString& ChangeHeader = EditorDialog::ChangeHeader;
    static inline const QString& SaveQuestion = EditorDialog::SaveQuestion;
    static inline const QString NameMissing = QStringLiteral("Das Thema muss angegeben werden!");
    static inline const QString SubjectAreaMissing =
        QStringLiteral("Das Sachgebiet muss angegeben werden!\rLegen Sie zuerst ein Sachgebiet an.");
    static inline const QString CopyFailed =
        QStringLiteral("Das Dokument \"%1\" konnte nicht in den Aufgabenordner kopiert werden:\r%2");
    static inline const QString FolderRefused =
        QStringLiteral("Der Aufgabenordner kann nicht angelegt werden.");
    static constexpr int DefaultTime = 45;
    static constexpr int MaxTime = 9999;

    // The eight check boxes.
    using Box = LessonSwitch;
    // The fields whose click marks the editor modified, and where the focus goes.
    enum class Field { Name, SubjectArea, Time, Instruction, Worksheet, OpenProg, Url, FreeTemplate, Restrictions };
    // The controls that a check box enables.
    enum class Control {
        Instruction,       // Edit2 and "Aufgabenblatt importieren"
        Worksheet,         // Edit3 and "Arbeitsblatt importieren"
        AutoOpenBox,       // "autom. öffnen mit"
        OpenProg,          // Edit4 and "Programm festlegen"
        AllowedPrograms,   // "Erlaubte Programme hinzufügen"
        Browser,           // Edit5 and the option boxes
        FreeTemplate,      // Edit6 and its button
    };

    explicit TLessonEditLogic(TMainObject& main);

    // `EditLesson`: mode 1 a new lesson (the ident is not used), mode 2 the lesson of that ident.
    void open(int mode, const QString& ident);

    int mode() const { return editMode; }
    QString header() const { return editMode == 1 ? NewHeader : ChangeHeader; }
    const QString& ident() const { return lessonIdent; }
    // The lesson folder with its final slash; empty when the login name or ident is refused.
    const QString& folder() const { return lessonFolder; }
    bool changed() const { return isChanged; }
    bool savedSinceOpen() const { return anySaved; }
    Field focus() const { return focusField; }

    const QString& name() const { return state.sign; }
    const std::vector<db::NamedRow>& subjectAreas() const { return areas; }
    // Index into subjectAreas(), -1 when the teacher has none.
    int subjectAreaIndex() const { return areaIndex; }
    int time() const { return state.time; }
    bool box(Box which) const;
    bool enabled(Control control) const;
    const QString& instructionPath() const { return instructionText; } // Edit2
    const QString& worksheetPath() const { return worksheetText; }     // Edit3
    const QString& openProg() const { return state.openProg; }         // Edit4
    const QString& openProgPath() const { return state.openProgPath; }
    const QString& url() const { return state.url; }                   // Edit5
    const QString& freeTemplate() const { return state.freeTemplate; } // Edit6
    const std::vector<bool>& restrictions() const { return restrictionChecks; }
    const std::array<bool, LessonBrowserFlags::OptionCount>& browserOptions() const { return optionChecks; }
    const std::vector<db::LessonProgramRow>& programs() const { return allowed; }
    const QString& stamp() const { return state.changeStamp; } // Label10

    // What the teacher does; each marks the editor modified.
    void clickInto(Field field);
    void setName(const QString& text);
    void setSubjectArea(int index);
    void setTime(int minutes);
    void setBox(Box which, bool checked);
    void setInstructionPath(const QString& path);
    void setWorksheetPath(const QString& path);
    void setOpenProg(const QString& text);
    void setUrl(const QString& text);
    void setFreeTemplate(const QString& text);
    void setRestriction(std::size_t item, bool checked);
    void setBrowserOption(std::size_t position, bool checked);
    // "Programm festlegen": the chooser's program, or nothing when it gave none.
    void chooseOpenProgram(const std::optional<db::LessonProgramRow>& program);
    // "Erlaubte Programme hinzufügen": stores the chosen programs at once, replacing the old ones.
    bool replaceAllowedPrograms(const std::vector<db::LessonProgramRow>& programs);

    // `SaveLesson`: true when the caller may go on. Leaving the lesson asks first when it has
    // unsaved changes; "Speichern" stores them without asking.
    bool SaveLesson(EditorDialog::Saving saving = EditorDialog::Saving::Leave);
    // The buttons: "Schließen" (true closes with OK), "Neuanlage", "Speichern".
    bool Close() { return SaveLesson(); }
    bool New();
    bool Save();

private:
    void clear();
    void startNewLesson();
    void markModified() { isChanged = true; }
    bool refuse(const QString& message, Field field);
    // The stored name of a document after a save, or nothing when it could not be copied.
    std::optional<QString> documentName(const QString& prefix, const QString& edit, bool changedByUser);

    TMainObject& main;
    int editMode = 1;
    QString lessonIdent;
    QString lessonFolder;
    db::LessonRow state; // the boxes, texts and the stored document names
    std::vector<db::NamedRow> areas;
    int areaIndex = -1;
    QString instructionText, worksheetText;
    bool instructionTyped = false, worksheetTyped = false;
    std::vector<bool> restrictionChecks;
    std::array<bool, LessonBrowserFlags::OptionCount> optionChecks{};
    std::vector<db::LessonProgramRow> allowed;
    bool isChanged = false;
    bool anySaved = false;
    Field focusField = Field::Name;
};

} // namespace varnel::master::lessons
