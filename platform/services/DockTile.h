#pragma once

#include <string>

// The application's icon badge; the empty text removes it.
class DockTileService {
public:
    virtual ~DockTileService() = default;
    virtual void setBadgeLabel(const std::string& label) = 0;
};
