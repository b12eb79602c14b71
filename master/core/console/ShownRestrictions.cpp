#include "master/core/console/ShownRestrictions.h"

#include "master/core/console/CaptionParts.h"

#include <QStringList>

namespace varnel::master {

namespace {

bool isOneShot(std::size_t position)
{
    return position == std::size_t(Restriction::StartProgram) || position == std::size_t(Restriction::Shutdown);
}

} // namespace

RestrictionFlags ShownRestrictions::lasting(const RestrictionFlags& part)
{
    RestrictionFlags kept = RestrictionFlags::allOff();
    for (std::size_t position = 0; position < RestrictionCount; ++position)
        if (!isOneShot(position) && part.isSet(position))
            kept.set(position, true);
    return kept;
}

bool ShownRestrictions::holds(const RestrictionFlags& flags, const RestrictionFlags& part)
{
    const RestrictionFlags positions = lasting(part);
    if (!positions.anySet())
        return false;
    for (std::size_t position = 0; position < RestrictionCount; ++position)
        if (positions.isSet(position) && !flags.isSet(position))
            return false;
    return true;
}

bool ShownRestrictions::inForce(const QuickButton& button, const std::vector<RestrictionFlags>& pcs, bool clicked)
{
    if (!lasting(button.Restrict).anySet())
        return clicked;
    if (pcs.empty())
        return false;
    for (const RestrictionFlags& flags : pcs)
        if (!holds(flags, button.Restrict))
            return false;
    return true;
}

QString ShownRestrictions::columnText(
    const RestrictionFlags& flags, const Profile& profile, const Buttons& buttons, const QString& browser)
{
    QStringList parts;
    RestrictionFlags unexplained = lasting(flags);
    const auto explain = [&](const RestrictionFlags& part) {
        for (std::size_t position = 0; position < RestrictionCount; ++position)
            if (part.isSet(position))
                unexplained.set(position, false);
    };
    if (!profile.name.isEmpty() && holds(flags, profile.switches)) {
        parts << profile.name;
        explain(profile.switches);
    }
    for (const QuickButton& button : buttons) {
        if (button.Caption.isEmpty() || !holds(flags, button.Restrict))
            continue;
        if (!parts.contains(button.Caption))
            parts << button.Caption;
        explain(button.Restrict);
    }
    if (unexplained.anySet())
        parts << CaptionParts::IndividualText;
    if (!browser.isEmpty())
        parts << browser;
    return parts.join(QStringLiteral(" + "));
}

} // namespace varnel::master
