#pragma once
// DelayedCalls: calls by name after a time, filed under the behaviour that asked for them.
// Calls that are due run in the order they were scheduled; a call scheduled while others run
// waits for the next frame. Cancelling by name drops every pending call of that name.
//
// Threads: main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/ObjectId.h"

namespace vr360 {

class DelayedCalls {
public:
    void Schedule(ObjectId owner, std::string name, double dueSeconds, std::function<void()> call);
    void Cancel(ObjectId owner, const std::string& name);
    void CancelAll(ObjectId owner);
    void Clear();
    bool IsPending(ObjectId owner, const std::string& name) const;
    std::size_t Count() const { return mCalls.size(); }
    // When the earliest pending call is due (scene seconds); none without calls.
    std::optional<double> NextDueSeconds() const;

    // Runs every call due at `nowSeconds` whose owner is still alive.
    void Step(double nowSeconds);

private:
    struct Call {
        std::uint64_t sequence;
        ObjectId owner;
        std::string name;
        double dueSeconds;
        std::function<void()> call;
    };
    std::vector<Call> mCalls;
    std::vector<Call>* mDue = nullptr;  // the calls of the step being run
    std::uint64_t mNextSequence = 1;
};

}  // namespace vr360
