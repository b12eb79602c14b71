#include "common/RestrictionProfile.h"

#include "common/TrimBlanks.h"

namespace varnel {

namespace {

const std::string noCommandValue;

bool isStartRow(const std::string& text)
{
    return text.starts_with(RestrictionProfile::StartRowPrefix);
}

std::string switchText(bool on)
{
    return on ? "1" : "0";
}

} // namespace

TreeList RestrictionProfile::build(const Content& content)
{
    TreeList tree;
    TreeNode& head = tree.addRow(content.command);
    if (content.lockAndBrowser) {
        head.setValue(1, content.lockAndBrowser->lockText);
        head.setValue(2, content.lockAndBrowser->browserFlags);
        head.setValue(3, content.lockAndBrowser->browserAddress);
    }
    tree.addRow(std::string(ClientRowText));
    tree.addRow(content.clientIdent);
    tree.addRow(content.flags.text());
    tree.addRow(switchText(content.resetOnClose));
    tree.addRow(switchText(content.restoreOnStart));
    tree.addRow(switchText(content.delByStudent));
    tree.addRow(switchText(content.delByStudent));
    for (const std::string& program : content.menuPrograms)
        tree.addRow(program);
    if (content.startProgram)
        tree.addRow(std::string(StartRowPrefix) + *content.startProgram);
    return tree;
}

const std::string& RestrictionProfile::rowZeroValue(std::size_t column) const
{
    return tree_.rows.empty() ? noCommandValue : tree_.rows[CommandRow].value(column);
}

const std::string& RestrictionProfile::lockText() const
{
    return rowZeroValue(1);
}

BrowserFlags RestrictionProfile::browserFlags() const
{
    if (tree_.rows.empty() || tree_.rows[CommandRow].values.size() <= 2)
        return BrowserFlags();
    return BrowserFlags(tree_.rows[CommandRow].values[2]);
}

const std::string& RestrictionProfile::browserAddress() const
{
    return rowZeroValue(3);
}

RestrictionFlags RestrictionProfile::flags() const
{
    if (tree_.rows.empty() || isNoProfile() || tree_.text(FlagsRow).empty())
        return RestrictionFlags::allOff();
    return RestrictionFlags(tree_.text(FlagsRow));
}

std::vector<std::string> RestrictionProfile::menuPrograms() const
{
    std::vector<std::string> programs;
    for (std::size_t row = FirstProgramRow; row < tree_.rows.size(); ++row) {
        if (!isStartRow(tree_.text(row)))
            programs.push_back(tree_.text(row));
    }
    return programs;
}

std::vector<std::string> RestrictionProfile::startPrograms() const
{
    std::vector<std::string> programs;
    for (std::size_t row = 0; row < tree_.rows.size(); ++row) {
        const std::string& text = tree_.text(row);
        if (isStartRow(text))
            programs.emplace_back(trimBlanks(std::string_view(text).substr(StartRowPrefix.size())));
    }
    return programs;
}

void RestrictionProfile::setFlags(TreeList& tree, const RestrictionFlags& flags)
{
    while (tree.rows.size() <= FlagsRow)
        tree.addRow();
    tree.rows[FlagsRow].setValue(0, flags.text());
}

void RestrictionProfile::setCommand(TreeList& tree, std::string command)
{
    if (tree.rows.empty())
        tree.addRow();
    tree.rows[CommandRow].setValue(0, std::move(command));
}

} // namespace varnel
