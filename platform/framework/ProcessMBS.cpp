/*
 * Walks a snapshot of process names with a position; onProcess_ says whether position_ names a
 * valid entry, which Name relies on.
 */
#include "platform/framework/ProcessMBS.h"

#include "platform/framework/Application.h"

bool ProcessMBS::GetFirstProcess() {
    names_ = Application::current().platform().processes.runningProcessNames();
    position_ = 0;
    onProcess_ = !names_.empty();
    return onProcess_;
}

bool ProcessMBS::GetNextProcess() {
    if (!onProcess_) return false;
    ++position_;
    // Once past the end the cursor stays off, and later calls return false.
    onProcess_ = position_ < names_.size();
    return onProcess_;
}

bool ProcessMBS::GetFrontProcess() {
    std::optional<std::string> front = Application::current().platform().processes.frontmostProcessName();
    names_.clear();
    position_ = 0;
    onProcess_ = front.has_value();
    // The snapshot becomes this one name, so a following GetNextProcess returns false.
    if (onProcess_) names_.push_back(*front);
    return onProcess_;
}

std::string ProcessMBS::Name() const { return onProcess_ ? names_[position_] : std::string(); }
