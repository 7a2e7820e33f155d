#pragma once

#include <optional>
#include <string>

#include "platform/services/Pictures.h"

// The bundle's resources in a test folder. openPicture reads a file that
// exists and is not empty as a picture (a PNG's size is read from its header)
// and counts the reads; setResourcesFolder(std::nullopt) makes the bundle
// have no resources folder at all.
class FakePictures : public PictureService {
public:
    // Creates `folder` when it is missing.
    explicit FakePictures(std::string folder);

    void setResourcesFolder(std::optional<std::string> folder) { folder_ = std::move(folder); }
    std::optional<std::string> resourcesFolder() const override { return folder_; }
    std::shared_ptr<Picture> openPicture(const std::string& path) const override;

    // Writes a file into the resources folder (the folder given at creation).
    void writeFile(const std::string& name, const std::string& bytes) const;
    // A minimal PNG of that size, as bytes.
    static std::string pngBytes(int width, int height);
    // Successful reads so far.
    int loadCount() const { return loadCount_; }
    // Every read attempted, successful or not.
    int openCount() const { return openCount_; }

private:
    std::string created_;
    std::optional<std::string> folder_;
    mutable int loadCount_ = 0;
    mutable int openCount_ = 0;
};
