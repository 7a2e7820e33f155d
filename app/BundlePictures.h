#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/services/Pictures.h"

// One picture of the application bundle, read on its first successful use and
// kept for the rest of the run (the life of the application object).
class BundlePicture {
public:
    explicit BundlePicture(std::string fileName) : fileName_(std::move(fileName)) {}
    // The cached picture, else the file read from the resources folder; nothing
    // when there is no resources folder or the file cannot be read, and then
    // the next call tries again.
    std::shared_ptr<Picture> get();

private:
    std::string fileName_;
    std::shared_ptr<Picture> cache_;
    std::uint64_t application_ = 0;  // serial of the application the cache belongs to
};

// The maker's logo, "Quillmerelogo.png".
std::shared_ptr<Picture> x_Quillmerelogo();
// The sleep-corner picture, "Slumbrix32.png".
std::shared_ptr<Picture> x_Slumbrix32();
// The never-sleep-corner picture, "Slumbrix32gray.png".
std::shared_ptr<Picture> x_Slumbrix32gray();
