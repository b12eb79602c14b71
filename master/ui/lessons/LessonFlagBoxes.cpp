#include "master/ui/lessons/LessonFlagBoxes.h"

#include <QCheckBox>
#include <QListWidget>

namespace varnel::master::LessonFlagBoxes {

SwitchBoxes switchBoxes(const QWidget& dialog)
{
    using S = lessons::LessonSwitch;
    const std::pair<const char*, S> names[] = {{"AutoStopBox", S::AutoStop}, {"InstructionBox", S::Instruction},
        {"TemplateBox", S::Worksheet}, {"AutoOpenBox", S::AutoOpen}, {"StartMenuBox", S::StartMenu},
        {"BrowserBox", S::Browser}, {"FreeTemplateBox", S::FreeTemplate}, {"RestrictionBox", S::Restriction}};
    SwitchBoxes boxes;
    for (const auto& [name, which] : names)
        boxes.emplace_back(dialog.findChild<QCheckBox*>(QLatin1String(name)), which);
    return boxes;
}

void fillRestrictions(QListWidget& list)
{
    for (const auto& item : LessonRestrictionFlags::items()) {
        auto* row = new QListWidgetItem(QString::fromUtf8(item.caption.data(), qsizetype(item.caption.size())), &list);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        row->setCheckState(Qt::Unchecked);
    }
}

void showRestrictions(QListWidget& list, const std::vector<bool>& checks)
{
    for (int i = 0; i < list.count() && std::size_t(i) < checks.size(); ++i)
        list.item(i)->setCheckState(checks[std::size_t(i)] ? Qt::Checked : Qt::Unchecked);
}

OptionBoxes optionBoxes(const QWidget& dialog)
{
    OptionBoxes boxes{};
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
        const int position = box->property("tag").toInt() - LessonBrowserFlags::FirstTag;
        if (position >= 0 && position < int(boxes.size()))
            boxes[std::size_t(position)] = box;
    }
    return boxes;
}

} // namespace varnel::master::LessonFlagBoxes
