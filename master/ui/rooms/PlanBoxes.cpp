#include "master/ui/rooms/PlanBoxes.h"

#include <QComboBox>

namespace varnel::master::rooms {

void fillPlanBoxes(const PlanChoice& choice, QComboBox* roomBox, QComboBox* classBox)
{
    roomBox->clear();
    for (const db::RoomRow& room : choice.rooms())
        roomBox->addItem(room.sign.trimmed(), room.ident.trimmed());
    roomBox->setCurrentIndex(roomBox->findData(choice.roomIdent()));
    classBox->clear();
    for (const db::ClassRow& schoolClass : choice.classes())
        classBox->addItem(schoolClass.sign.trimmed(), schoolClass.ident.trimmed());
    classBox->setCurrentIndex(classBox->findData(choice.classIdent()));
}

} // namespace varnel::master::rooms
