#pragma once
// Tests only: a document opener that records the documents it was asked to open.
#include "platform/DocumentOpener.h"

#include <string>
#include <vector>

namespace varnel::client::test {

class RecordingDocumentOpener : public DocumentOpener {
public:
    Result open(const std::string& path) override
    {
        opened.push_back(path);
        return Result::done();
    }

    std::vector<std::string> opened;
};

} // namespace varnel::client::test
