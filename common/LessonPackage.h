#pragma once
// The `LessonPackage`: the stream container (compressed, not enciphered) that the master sends to
// each pupil PC of a distribution on `LessonPort`, and keeps as "send.txt" in the lesson folder.
// Entries: "TREE" (the LessonRecord) and "PRGTREE" (the LessonProgramList) always; "INSTRUCTION"
// and "Template" (the documents' bytes) only when the master could read the lesson's files.
#include "common/BlockParser.h"
#include "common/LessonRecord.h"
#include "common/TKvStreams.h"

#include <optional>
#include <string>
#include <string_view>

namespace varnel {

struct LessonPackage {
    static constexpr std::string_view RecordEntry = "TREE";
    static constexpr std::string_view ProgramsEntry = "PRGTREE";
    static constexpr std::string_view InstructionEntry = "INSTRUCTION";
    static constexpr std::string_view TemplateEntry = "Template";
    static constexpr std::string_view SentFileName = "send.txt";
    // The largest package the agent's lesson server takes in one block; the master refuses to
    // build a bigger one, which every PC would drop.
    static constexpr std::size_t MaxSize = DefaultBlockCap;

    LessonRecord record;
    LessonProgramList programs;
    std::optional<std::string> instruction; // the instruction sheet's bytes
    std::optional<std::string> worksheet;   // the worksheet's bytes ("Template")

    // The container's bytes.
    std::string save() const;
    // The container of the record, the program list and the documents this package holds,
    // compressed and not enciphered; a caller may add documents from their files
    // (TKvStreams::AddFileStream) before saving it.
    TKvStreams container() const;
    // Reads a container; throws ECorruptFile for a broken container and FormatError for a
    // missing or malformed "TREE" or "PRGTREE".
    static LessonPackage load(std::string_view bytes);
};

} // namespace varnel
