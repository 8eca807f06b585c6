#pragma once

#include "platform/VirtualDisplayDriver.h"

#include <QByteArray>
#include <QStringList>

#include <cstring>
#include <deque>
#include <functional>
#include <vector>

namespace platform {

// A scripted driver that records every request.
class FakeVirtualDisplayDriver : public VirtualDisplayDriver
{
public:
    struct Request
    {
        unsigned long code = 0;
        QByteArray input;
        QByteArray output;
    };

    int open(const QString &path) override
    {
        openedPaths.append(path);
        mvOpen = openResult == 0;
        return openResult;
    }
    bool isOpen() const override { return mvOpen; }
    int control(unsigned long code, const void *input, std::size_t inputSize, void *output,
                std::size_t outputSize) override
    {
        Request request;
        request.code = code;
        request.input = QByteArray(static_cast<const char *>(input), int(inputSize));
        request.output = QByteArray(static_cast<const char *>(output), int(outputSize));
        requests.push_back(request);
        int result = 0;
        if (!results.empty()) {
            result = results.front();
            results.pop_front();
        }
        if (result == 0 && answer)
            answer(code, input, output, outputSize);
        return result;
    }

    int openResult = 0;
    // Results of the next requests in turn; 0 once used up.
    std::deque<int> results;
    // Fills the output of a request that succeeds.
    std::function<void(unsigned long code, const void *input, void *output, std::size_t size)> answer;
    QStringList openedPaths;
    std::vector<Request> requests;

private:
    bool mvOpen = false;
};

} // namespace platform
