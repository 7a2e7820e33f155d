#pragma once

#include "platform/services/DockTile.h"

// Records the badge and how often it was assigned.
class FakeDockTile : public DockTileService {
public:
    void setBadgeLabel(const std::string& label) override {
        badge_ = label;
        ++assignCount_;
    }
    const std::string& badge() const { return badge_; }
    int assignCount() const { return assignCount_; }

private:
    std::string badge_;
    int assignCount_ = 0;
};
