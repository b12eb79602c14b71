#pragma once
// The restriction profile: the tree-list document by which the master tells a pupil PC what to
// lock. Row 0 holds the command with the lock-screen text and the browser switches, row 3 the
// restriction flags, rows 4 and 5 the reset and restore switches, rows from 8 on the programs.
// The builder gives the master's rows; the reader gives what the client takes from any tree,
// with the client's rules for missing rows and values.
#include "common/BrowserFlags.h"
#include "common/RestrictionFlags.h"
#include "common/TreeList.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

class RestrictionProfile {
public:
    static constexpr std::string_view RestrictCommand = "Restrict";
    static constexpr std::string_view StartDefaultCommand = "STARTDEFAULT"; // keep as start profile
    static constexpr std::string_view NoProfileCommand = "NO PROFILE";      // lift everything
    static constexpr std::string_view ClientRowText = "Client";
    static constexpr std::string_view StartRowPrefix = "START,";

    static constexpr std::size_t CommandRow = 0;
    static constexpr std::size_t FlagsRow = 3;
    static constexpr std::size_t ResetRow = 4;
    static constexpr std::size_t RestoreRow = 5;
    static constexpr std::size_t FirstProgramRow = 8;

    // Row 0's extra values, which the classroom console sends and the speed bar leaves out.
    struct LockAndBrowser {
        std::string lockText;
        std::string browserFlags{BrowserFlags::Off};
        std::string browserAddress;
    };

    // What the master puts into a profile.
    struct Content {
        std::string command{RestrictCommand};
        std::optional<LockAndBrowser> lockAndBrowser;
        std::string clientIdent;
        RestrictionFlags flags;
        bool resetOnClose = false;
        bool restoreOnStart = false;
        bool delByStudent = false;                  // rows 6 and 7
        std::vector<std::string> menuPrograms;      // program links of the replacement start menu
        std::optional<std::string> startProgram;    // the program started once
    };

    static TreeList build(const Content& content);

    // Reads `tree`, which must outlive the reader.
    explicit RestrictionProfile(const TreeList& tree) : tree_(tree) {}

    const std::string& command() const { return tree_.text(CommandRow); }
    bool isStartProfile() const { return command() == StartDefaultCommand; }
    bool isNoProfile() const { return command() == NoProfileCommand; }
    const std::string& lockText() const;
    // A missing value closes the browser.
    BrowserFlags browserFlags() const;
    const std::string& browserAddress() const;
    // The restrictions: all off for an empty tree, a "NO PROFILE" command, a missing flags row or
    // an empty flags text.
    RestrictionFlags flags() const;
    // The reset and restore switches are only taken from a profile of more than four rows.
    bool hasRestoreSwitches() const { return tree_.rows.size() > ResetRow; }
    bool autoReset() const { return tree_.text(ResetRow) == "1"; }
    bool autoRestore() const { return tree_.text(RestoreRow) == "1"; }
    // Program rows from row 8 on that are not start rows, in row order.
    std::vector<std::string> menuPrograms() const;
    // The program of every start row: the text after "START,", trimmed, in row order.
    std::vector<std::string> startPrograms() const;

    // Changes a tree in place: the flags row (added empty rows up to it when missing) and the command.
    static void setFlags(TreeList& tree, const RestrictionFlags& flags);
    static void setCommand(TreeList& tree, std::string command);

private:
    const std::string& rowZeroValue(std::size_t column) const;

    const TreeList& tree_;
};

} // namespace varnel
