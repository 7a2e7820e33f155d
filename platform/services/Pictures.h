#pragma once

#include <memory>
#include <optional>
#include <string>

// A picture read from a file; views know how to draw it.
class Picture {
public:
    virtual ~Picture() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual std::string path() const = 0;
};

// The application's bundled pictures.
class PictureService {
public:
    virtual ~PictureService() = default;
    // The folder holding the program's resources; none when there is none.
    virtual std::optional<std::string> resourcesFolder() const = 0;
    // Opens the file as a picture; nullptr when it cannot be read as one.
    virtual std::shared_ptr<Picture> openPicture(const std::string& path) const = 0;
};
