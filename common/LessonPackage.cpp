#include "common/LessonPackage.h"

#include "common/DocumentLimits.h"
#include "common/FormatError.h"
#include "common/TKvStreams.h"
#include "common/TreeListStream.h"

#include <algorithm>
#include <cctype>

namespace varnel {

std::string LessonPackage::save() const
{
    std::string bytes;
    container().SaveToStream(bytes);
    return bytes;
}

TKvStreams LessonPackage::container() const
{
    TKvStreams container;
    container.SetCompressed(true);
    container.SetEncrypted(false);
    container.AddStream(RecordEntry, TreeListStream::write(record.toTree()));
    container.AddStream(ProgramsEntry, TreeListStream::write(programs.toTree()));
    if (instruction)
        container.AddStream(InstructionEntry, *instruction);
    if (worksheet)
        container.AddStream(TemplateEntry, *worksheet);
    return container;
}

namespace {

bool hasEntry(const TKvStreams& container, std::string_view name)
{
    for (const std::string& entry : container.Names())
        if (entry.size() == name.size() &&
            std::equal(entry.begin(), entry.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return true;
    return false;
}

std::optional<std::string> entry(const TKvStreams& container, std::string_view name)
{
    if (!hasEntry(container, name))
        return std::nullopt;
    std::string data;
    container.GetStream(name, data);
    return data;
}

} // namespace

LessonPackage LessonPackage::load(std::string_view bytes)
{
    TKvStreams container;
    container.SetReadLimits(limits::LessonPackage);
    container.LoadFromStream(bytes);
    LessonPackage package;
    const auto record = entry(container, RecordEntry);
    const auto programs = entry(container, ProgramsEntry);
    if (!record || !programs)
        throw FormatError("lesson package without TREE or PRGTREE");
    package.record = LessonRecord::fromTree(TreeListStream::parse(*record, limits::LessonTree));
    package.programs = LessonProgramList::fromTree(TreeListStream::parse(*programs, limits::LessonTree));
    package.instruction = entry(container, InstructionEntry);
    package.worksheet = entry(container, TemplateEntry);
    return package;
}

} // namespace varnel
