#include "master/ui/rooms/TZEMTablePanel.h"

#include "master/ui/rooms/SeatLook.h"

#include "platform/ui/PlainText.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace varnel::master::rooms {

// A 12 x 12 circle of one colour.
class SeatLamp : public QWidget {
public:
    explicit SeatLamp(QWidget* parent) : QWidget(parent) { resize(LampSize); }
    void setColour(Colour value)
    {
        if (value == colour)
            return;
        colour = value;
        update();
    }
    Colour lampColour() const { return colour; }

protected:
    // A press on a lamp neither selects nor moves the seat.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(toQColor(colour));
        p.drawEllipse(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0));
    }

private:
    Colour colour = colours::Grey;
};

// One of the seat's two labels. Drops land on the panel, wherever on the seat they fall.
class SeatLabel : public QLabel {
public:
    // PC and pupil names are shown as the text they are.
    explicit SeatLabel(QWidget* parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        resize(LabelSize);
    }

protected:
    // A press on a label neither selects nor moves the seat.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

namespace {

struct MenuCommand {
    SeatCommand command;
    const char* caption;
};

constexpr MenuCommand DeleteItems[] = {{SeatCommand::DeleteSeat, "Platz löschen"},
    {SeatCommand::ClearAssignment, "Zuordnung löschen"}, {SeatCommand::ClearPC, "PC Bezeichnung löschen"},
    {SeatCommand::ClearUser, "Benutzer löschen"}};
constexpr MenuCommand DirectionItems[] = {{SeatCommand::FaceLeft, "Nach links"},
    {SeatCommand::FaceUp, "Nach oben"}, {SeatCommand::FaceRight, "Nach rechts"}, {SeatCommand::FaceDown, "Nach unten"}};
constexpr MenuCommand ActionItems[] = {{SeatCommand::Snapshot, "Bildschirm Schnappschuss"},
    {SeatCommand::Vnc, "VNC Steuerung"}, {SeatCommand::Message, "Mitteilung"}};

void applyAlignment(QLabel* label, LabelAlignment alignment)
{
    const Qt::Alignment horizontal = alignment == LabelAlignment::Centre ? Qt::AlignHCenter
        : alignment == LabelAlignment::Right                             ? Qt::AlignRight
                                                                         : Qt::AlignLeft;
    label->setAlignment(horizontal | Qt::AlignVCenter);
}

} // namespace

TZEMTablePanel::TZEMTablePanel(Seat& seat, QWidget* parent) : QWidget(parent), shown(&seat)
{
    setObjectName(seat.name());
    setAutoFillBackground(true);
    picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Picture"));
    picture->resize(PictureBoxSize);
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->installEventFilter(this);
    setAcceptDrops(true);
    label1 = new SeatLabel(this);
    label1->setObjectName(QStringLiteral("PCLabel"));
    label2 = new SeatLabel(this);
    label2->setObjectName(QStringLiteral("UserLabel"));
    lamp1 = new SeatLamp(this);
    lamp1->setObjectName(QStringLiteral("StateLamp"));
    lamp2 = new SeatLamp(this);
    lamp2->setObjectName(QStringLiteral("OtherLamp"));
    menu = new QMenu(this);
    buildMenu();

    connect(&seat, &Seat::changed, this, &TZEMTablePanel::showSeat);
    connect(&seat, &Seat::moved, this, &TZEMTablePanel::followSeat);
    connect(&seat, &QObject::destroyed, this, &QObject::deleteLater);
    connect(&seat.area(), &SeatArea::seatRemoved, this, [this](Seat* removed) {
        if (removed == shown)
            deleteLater();
    });
    showSeat();
    followSeat();
}

TZEMTablePanel::~TZEMTablePanel() = default;

QLabel* TZEMTablePanel::pcLabel() const
{
    return label1;
}

QLabel* TZEMTablePanel::pupilLabel() const
{
    return label2;
}

QWidget* TZEMTablePanel::stateLamp() const
{
    return lamp1;
}

QWidget* TZEMTablePanel::otherLamp() const
{
    return lamp2;
}

namespace {

// Where a label of `width` pixels sits when its text needs more than the standard 74: it grows
// away from the picture (to the right when left-aligned, to the left when right-aligned, to both
// sides when centred).
QRect labelRect(QPoint standard, LabelAlignment alignment, int width)
{
    const int extra = width - LabelSize.width();
    const int x = alignment == LabelAlignment::Right ? standard.x() - extra
        : alignment == LabelAlignment::Centre        ? standard.x() - extra / 2
                                                     : standard.x();
    return QRect(x, standard.y(), width, LabelSize.height());
}

} // namespace

void TZEMTablePanel::showSeat()
{
    if (!shown)
        return;
    const Seat& seat = *shown;
    const SeatGeometry& shape = seat.geometry();
    label1->setText(seat.pcLabel());
    label2->setText(seat.pupilLabel());
    // Where a neighbour stands closer than a widened name needs, the name is still read whole.
    // Names come from PCs and teachers: shown as the text they are, as on the labels.
    label1->setToolTip(plainToolTip(seat.pcLabel()));
    label2->setToolTip(plainToolTip(seat.pupilLabel()));
    // A name longer than its label widens the seat instead of being cut off.
    const auto widthFor = [](const QLabel* label) {
        return std::max(LabelSize.width(), label->fontMetrics().horizontalAdvance(label->text()) + 2);
    };
    const QRect rect1 = labelRect(shape.pcLabel, shape.pcLabelAlignment, widthFor(label1));
    const QRect rect2 = labelRect(shape.pupilLabel, LabelAlignment::Left, widthFor(label2));
    // Only sideways: the seat keeps its height.
    QRect bounds(QPoint(0, 0), shape.size);
    bounds.setLeft(std::min({bounds.left(), rect1.left(), rect2.left()}));
    bounds.setRight(std::max({bounds.right(), rect1.right(), rect2.right()}));
    origin = -bounds.topLeft();
    resize(bounds.size());
    picture->move(shape.picture + origin);
    picture->setPixmap(seatPicture(shape.pictureName));
    label1->setGeometry(rect1.translated(origin));
    applyAlignment(label1, shape.pcLabelAlignment);
    label2->setGeometry(rect2.translated(origin));
    applyAlignment(label2, LabelAlignment::Left);
    lamp1->move(shape.stateLamp + origin);
    lamp2->move(shape.otherLamp + origin);
    for (QLabel* label : {static_cast<QLabel*>(label1), static_cast<QLabel*>(label2)}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, toQColor(seat.labelColour()));
        label->setPalette(palette);
    }
    lamp1->setColour(seat.lampColour());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, toQColor(seat.background()));
    setPalette(palette);
    setCursor(seat.showsHand() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    followSeat();
}

void TZEMTablePanel::followSeat()
{
    if (shown && !moving)
        move(QPoint(shown->left(), shown->top()) - origin);
}

void TZEMTablePanel::buildMenu()
{
    menu->clear();
    auto addCommand = [this](QMenu* to, const MenuCommand& item) {
        QAction* action = to->addAction(QString::fromUtf8(item.caption));
        action->setData(int(item.command));
        connect(action, &QAction::triggered, this, [this, command = item.command] {
            if (shown)
                shown->run(command);
        });
        return action;
    };
    QMenu* deleting = menu->addMenu(QStringLiteral("Löschen"));
    for (const MenuCommand& item : DeleteItems)
        addCommand(deleting, item);
    QMenu* directions = menu->addMenu(QStringLiteral("Blickrichtung"));
    auto* group = new QActionGroup(directions);
    for (const MenuCommand& item : DirectionItems) {
        QAction* action = addCommand(directions, item);
        action->setCheckable(true);
        group->addAction(action);
    }
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    QMenu* colouring = menu->addMenu(QStringLiteral("Farben"));
    connect(colouring->addAction(QStringLiteral("Schrift")), &QAction::triggered, this,
        [this] { chooseColour(ColourTarget::Font); });
    connect(colouring->addAction(QStringLiteral("Hintergrund")), &QAction::triggered, this,
        [this] { chooseColour(ColourTarget::Seat); });
    connect(colouring->addAction(QStringLiteral("Selektiert")), &QAction::triggered, this,
        [this] { chooseColour(ColourTarget::Selection); });
    menu->addSeparator();
    for (const MenuCommand& item : ActionItems)
        addCommand(menu, item);
    menu->addSeparator();
    addCommand(menu, {SeatCommand::Collect, "Aufgabe einsammeln"});
}

QMenu* TZEMTablePanel::popupMenu()
{
    if (!shown)
        return menu;
    const Seat& seat = *shown;
    const QList<QAction*> items = menu->actions();
    for (int i = 0; i < items.size() && i < Seat::MenuItemCount; ++i) {
        const auto which = SeatMenuItem(i);
        if (items[i]->isSeparator())
            continue;
        items[i]->setEnabled(seat.menuItem(which).enabled);
        items[i]->setVisible(seat.menuItem(which).visible);
    }
    items.last()->setText(seat.collectCaption);
    for (QAction* sub : items.first()->menu()->actions())
        sub->setEnabled(seat.deleteSubItemEnabled(SeatCommand(sub->data().toInt())));
    for (QAction* sub : items.at(1)->menu()->actions())
        sub->setChecked(seat.checkedDirection() == sub->data().toInt() - int(SeatCommand::FaceLeft));
    return menu;
}

QAction* TZEMTablePanel::action(SeatCommand command) const
{
    QList<QAction*> all = menu->actions();
    for (int i = 0; i < 2; ++i)
        all += menu->actions().at(i)->menu()->actions();
    for (QAction* action : all)
        if (!action->isSeparator() && !action->menu() && action->data().isValid() && action->data().toInt() == int(command))
            return action;
    return nullptr;
}

bool TZEMTablePanel::dropFrom(QObject* source)
{
    if (!shown || !source)
        return false;
    QStringList row;
    if (auto* view = qobject_cast<QAbstractItemView*>(source); view && view->currentIndex().isValid()) {
        const QModelIndex current = view->currentIndex();
        for (int column = 0; column < view->model()->columnCount(current.parent()); ++column)
            row << current.siblingAtColumn(column).data().toString();
    }
    return shown->takeDrop(source->objectName(), row);
}

QColorDialog* TZEMTablePanel::colourDialog()
{
    if (!dialog) {
        dialog = new QColorDialog(this);
        dialog->setObjectName(QStringLiteral("ColorDialog"));
    }
    return dialog;
}

void TZEMTablePanel::chooseColour(ColourTarget target)
{
    QColorDialog* colours = colourDialog();
    colours->disconnect(this);
    colours->setCurrentColor(lastChosen);
    connect(colours, &QColorDialog::colorSelected, this, [this, target](const QColor& colour) {
        lastChosen = colour;
        if (!shown)
            return;
        const Colour value = fromQColor(colour);
        switch (target) {
        case ColourTarget::Font: shown->setFontColor(value); break;
        case ColourTarget::Seat: shown->setSeatColor(value); break;
        case ColourTarget::Selection: shown->SelColor = value; break;
        }
    });
    colours->open();
}

void TZEMTablePanel::contextMenuEvent(QContextMenuEvent* event)
{
    popupMenu()->popup(event->globalPos());
}

bool TZEMTablePanel::startMove(const QPoint& globalPos)
{
    if (!shown || !shown->Selected || !shown->Editable())
        return false;
    moving = true;
    grabOffset = globalPos - mapToGlobal(QPoint(0, 0));
    grabMouse();
    return true;
}

bool TZEMTablePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != picture || !shown)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            shown->area().selectSeat(shown);
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        return press->button() == Qt::LeftButton && startMove(press->globalPosition().toPoint());
    }
    return QWidget::eventFilter(watched, event);
}

void TZEMTablePanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !startMove(event->globalPosition().toPoint()))
        QWidget::mousePressEvent(event);
}

void TZEMTablePanel::mouseMoveEvent(QMouseEvent* event)
{
    if (!moving || !parentWidget())
        return QWidget::mouseMoveEvent(event);
    move(parentWidget()->mapFromGlobal(event->globalPosition().toPoint() - grabOffset));
}

void TZEMTablePanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (!moving)
        return QWidget::mouseReleaseEvent(event);
    moving = false;
    releaseMouse();
    if (!shown)
        return;
    shown->area().dropSeatAt(shown, QPoint(x() + origin.x(), y() + origin.y()));
    followSeat(); // also where the seat stays where it was

}

void TZEMTablePanel::dragEnterEvent(QDragEnterEvent* event)
{
    event->acceptProposedAction();
    emit dragPassed();
}

void TZEMTablePanel::dropEvent(QDropEvent* event)
{
    if (dropFrom(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace varnel::master::rooms
