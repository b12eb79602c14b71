#include "master/core/admin/GridValues.h"

#include <QLocale>

#include <cmath>

namespace varnel::master::admin {

namespace {

QDate dateOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

QDateTime dateTimeOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().startOfDay();
    QString text = value.toString();
    text.replace(QLatin1Char(' '), QLatin1Char('T'));
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        parsed = QDateTime(QDate::fromString(text.left(10), Qt::ISODate), QTime(0, 0));
    return parsed;
}

QTime timeOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QTime)
        return value.toTime();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().time();
    return QTime::fromString(value.toString(), Qt::ISODate);
}

struct Section {
    QString prefix, suffix;
    int decimals = 0;
    bool thousands = false;
};

Section parseSection(const QString& format)
{
    Section s;
    int first = -1, last = -1;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',') || c == QLatin1Char('.')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0) {
        s.prefix = format;
        return s;
    }
    s.prefix = format.left(first);
    s.suffix = format.mid(last + 1);
    const QString digits = format.mid(first, last - first + 1);
    const int point = digits.indexOf(QLatin1Char('.'));
    s.thousands = digits.left(point < 0 ? digits.size() : point).contains(QLatin1Char(','));
    if (point >= 0)
        for (QChar c : digits.mid(point + 1))
            s.decimals += c == QLatin1Char('0') || c == QLatin1Char('#');
    return s;
}

} // namespace

QVariant typedValue(GridColumnKind kind, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    bool ok = true;
    switch (kind) {
    case GridColumnKind::Boolean:
        if (value.typeId() == QMetaType::Bool)
            return value;
        if (const qlonglong n = value.toString().trimmed().toLongLong(&ok); ok)
            return n != 0;
        return value.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    case GridColumnKind::Integer:
        if (const qlonglong n = value.toLongLong(&ok); ok)
            return n;
        return value.toString();
    case GridColumnKind::Currency:
        if (const double d = value.toDouble(&ok); ok)
            return d;
        return value.toString();
    case GridColumnKind::Date:
        if (const QDate d = dateOf(value); d.isValid())
            return d;
        return value.toString();
    case GridColumnKind::DateTime:
        if (const QDateTime d = dateTimeOf(value); d.isValid())
            return d;
        return value.toString();
    case GridColumnKind::Time:
        if (const QTime t = timeOf(value); t.isValid())
            return t;
        return value.toString();
    case GridColumnKind::Graphic: return value.toByteArray();
    case GridColumnKind::Memo:
        if (value.typeId() == QMetaType::QByteArray)
            return QString::fromUtf8(value.toByteArray());
        return value.toString();
    case GridColumnKind::String: return value.toString();
    }
    return value;
}

QString formatFloat(double value, const QString& mask)
{
    const QStringList sections = mask.split(QLatin1Char(';'));
    const bool negativeSection = value < 0 && sections.size() > 1;
    const Section s = parseSection(negativeSection ? sections.at(1) : sections.at(0));
    const QLocale german(QLocale::German, QLocale::Germany);
    const double shown = negativeSection ? -value : value;
    QString number = german.toString(shown, 'f', s.decimals);
    if (!s.thousands)
        number.remove(german.groupSeparator());
    return s.prefix + number + s.suffix;
}

QString displayText(GridColumnKind kind, const QString& mask, const QVariant& raw)
{
    return typedText(kind, mask, typedValue(kind, raw));
}

QString typedText(GridColumnKind kind, const QString& mask, const QVariant& value)
{
    if (!value.isValid())
        return {};
    switch (kind) {
    case GridColumnKind::Boolean: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case GridColumnKind::Integer: return value.toString();
    case GridColumnKind::Currency:
        return value.typeId() == QMetaType::Double ? formatFloat(value.toDouble(), mask.isEmpty() ? FloatMask : mask)
                                                   : value.toString();
    case GridColumnKind::Date:
        return value.typeId() == QMetaType::QDate ? value.toDate().toString(QStringLiteral("dd.MM.yyyy")) : value.toString();
    case GridColumnKind::DateTime:
        return value.typeId() == QMetaType::QDateTime
            ? value.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
            : value.toString();
    case GridColumnKind::Time:
        return value.typeId() == QMetaType::QTime ? value.toTime().toString(QStringLiteral("HH:mm:ss")) : value.toString();
    case GridColumnKind::Graphic: return {};
    case GridColumnKind::Memo:
    case GridColumnKind::String: return value.toString();
    }
    return value.toString();
}

int compareValues(GridColumnKind kind, const QVariant& a, const QVariant& b)
{
    const bool emptyA = !a.isValid() || a.isNull(), emptyB = !b.isValid() || b.isNull();
    if (emptyA || emptyB)
        return emptyA == emptyB ? 0 : (emptyA ? -1 : 1);
    const auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    if (kind == GridColumnKind::String || kind == GridColumnKind::Memo)
        return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
    const QVariant x = typedValue(kind, a), y = typedValue(kind, b);
    if (x.typeId() != y.typeId() || x.typeId() == QMetaType::QString)
        return QString::compare(x.toString(), y.toString(), Qt::CaseInsensitive);
    switch (x.typeId()) {
    case QMetaType::Bool: return order(x.toBool(), y.toBool());
    case QMetaType::LongLong: return order(x.toLongLong(), y.toLongLong());
    case QMetaType::Double: return order(x.toDouble(), y.toDouble());
    case QMetaType::QDate: return order(x.toDate(), y.toDate());
    case QMetaType::QDateTime: return order(x.toDateTime(), y.toDateTime());
    case QMetaType::QTime: return order(x.toTime(), y.toTime());
    default: return 0;
    }
}

} // namespace varnel::master::admin
