/*
 * Keeps the pending calls in one unordered list; each Step moves the due ones into a local batch,
 * sorts it and runs it. While the batch runs, mDue points at it, so the cancelling methods can
 * also reach calls that have left the list. IsPending and NextDueSeconds look at the list alone.
 */
#include "engine/tasks/DelayedCalls.h"

#include <algorithm>

namespace vr360 {

void DelayedCalls::Schedule(ObjectId owner, std::string name, double dueSeconds, std::function<void()> call) {
    mCalls.push_back(Call{mNextSequence++, owner, std::move(name), dueSeconds, std::move(call)});
}

void DelayedCalls::Cancel(ObjectId owner, const std::string& name) {
    auto match = [&](const Call& c) { return c.owner == owner && c.name == name; };
    std::erase_if(mCalls, match);
    if (mDue) {
        for (Call& c : *mDue) {
            // Emptied rather than erased: Step is looping over this vector, and removing an
            // element would invalidate its loop.
            if (match(c)) c.call = nullptr;
        }
    }
}

void DelayedCalls::CancelAll(ObjectId owner) {
    std::erase_if(mCalls, [&](const Call& c) { return c.owner == owner; });
    if (mDue) {
        for (Call& c : *mDue) {
            if (c.owner == owner) c.call = nullptr;
        }
    }
}

void DelayedCalls::Clear() {
    mCalls.clear();
    if (mDue) {
        for (Call& c : *mDue) c.call = nullptr;
    }
}

bool DelayedCalls::IsPending(ObjectId owner, const std::string& name) const {
    return std::any_of(mCalls.begin(), mCalls.end(),
                       [&](const Call& c) { return c.owner == owner && c.name == name; });
}

std::optional<double> DelayedCalls::NextDueSeconds() const {
    std::optional<double> next;
    for (const Call& c : mCalls) {
        if (!next || c.dueSeconds < *next) next = c.dueSeconds;
    }
    return next;
}

void DelayedCalls::Step(double nowSeconds) {
    std::vector<Call> due;
    std::erase_if(mCalls, [&](Call& c) {
        if (c.dueSeconds > nowSeconds + 1e-6) return false;  // delays are floats; fixed-step time is exact only to rounding
        due.push_back(std::move(c));
        return true;
    });
    // Due time decides first. std::sort is not stable, so the sequence number settles ties.
    std::sort(due.begin(), due.end(), [](const Call& a, const Call& b) {
        return a.dueSeconds != b.dueSeconds ? a.dueSeconds < b.dueSeconds : a.sequence < b.sequence;
    });
    mDue = &due;
    for (Call& c : due) {
        // A call cancelled by an earlier call of this step, or whose owner died, does not run.
        if (!c.call || !ObjectDB::Lookup(c.owner)) continue;
        // Moved out before running, so a call that cancels its own name does not destroy the
        // function being executed.
        auto call = std::move(c.call);
        call();
    }
    mDue = nullptr;
}

}  // namespace vr360
