#pragma once

#include "platform/DisplayConfiguration.h"

#include <deque>
#include <utility>

namespace platform {

// A scripted display layout that records what it is asked to change.
class FakeDisplayConfiguration : public DisplayConfiguration
{
public:
    int queryPaths(std::vector<DisplayPathInfo> *result) override
    {
        ++queries;
        if (queryError == 0)
            *result = paths;
        return queryError;
    }
    int validateExtend() override { return validateResult; }
    int extend() override
    {
        ++extendCalls;
        int result = extendResult;
        if (!extendResults.empty()) {
            result = extendResults.front();
            extendResults.pop_front();
        }
        if (result == 0 && !pathsAfterExtend.empty())
            paths = pathsAfterExtend;
        return result;
    }
    int setResolution(int pathId, const QSize &size) override
    {
        resolutionCalls.emplace_back(pathId, size);
        return setResolutionResult;
    }
    int saveState(DisplayState *result) override
    {
        if (saveError == 0)
            *result = state;
        return saveError;
    }
    int applyState(const DisplayState &applied) override
    {
        appliedStates.push_back(applied);
        return applyResult;
    }
    int withdrawExtension() override
    {
        ++withdrawCalls;
        return 0;
    }
    QSize primaryScreenSize() override { return primarySize; }
    QString errorText(int code) override { return QStringLiteral("fake error %1").arg(code); }

    std::vector<DisplayPathInfo> paths;
    int queryError = 0;
    int validateResult = 0;
    int extendResult = 0;
    std::deque<int> extendResults;
    // Replaces the paths when an extension succeeds.
    std::vector<DisplayPathInfo> pathsAfterExtend;
    int setResolutionResult = 0;
    DisplayState state;
    int saveError = 0;
    int applyResult = 0;
    QSize primarySize{1280, 1024};

    int queries = 0;
    int extendCalls = 0;
    int withdrawCalls = 0;
    std::vector<std::pair<int, QSize>> resolutionCalls;
    std::vector<DisplayState> appliedStates;
};

} // namespace platform
