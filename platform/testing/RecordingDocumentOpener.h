#pragma once
// Tests only: a document opener that records the documents it was asked to open; documents whose
// names end in one of `unhandled` have no application, and with `failLate` every launch fails
// later, from the event loop.
#include "platform/DocumentOpener.h"

#include <QTimer>

#include <set>
#include <string>
#include <vector>

namespace varnel::testing {

class RecordingDocumentOpener : public DocumentOpener {
public:
    std::string defaultApplicationFor(const std::string& path) override
    {
        return handles(path) ? application : std::string();
    }
    Result open(const std::string& path, LateFailure lateFailure = {}) override
    {
        if (!handles(path))
            return Result::failed("no application opens " + path);
        opened.push_back(path);
        if (failLate && lateFailure)
            QTimer::singleShot(0, [path, lateFailure] { lateFailure("the application for " + path + " did not start"); });
        return Result::done();
    }

    std::string application = "recorder.desktop";
    std::set<std::string> unhandled; // endings such as ".txt"
    bool failLate = false;           // the application's launch fails later, from the event loop
    std::vector<std::string> opened;

private:
    bool handles(const std::string& path) const
    {
        for (const std::string& ending : unhandled)
            if (path.size() >= ending.size() && path.compare(path.size() - ending.size(), ending.size(), ending) == 0)
                return false;
        return true;
    }
};

} // namespace varnel::testing
