#pragma once

#include <optional>
#include <string>

#include <QImage>

#include "platform/host/qt/QtEventLoop.h"
#include "platform/services/Desktop.h"
#include "platform/services/Pictures.h"

// A picture read with Qt; canvases draw its image.
class QtPicture : public Picture {
public:
    QtPicture(QImage image, std::string path) : image_(std::move(image)), path_(std::move(path)) {}
    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    std::string path() const override { return path_; }
    const QImage& image() const { return image_; }

private:
    QImage image_;
    std::string path_;
};

// The pictures: "resources" beside the executable (a build tree), else the
// installed share folder.
class QtPictures : public PictureService {
public:
    // `installedFolder` is where an installed program keeps its pictures.
    explicit QtPictures(std::string installedFolder);
    std::optional<std::string> resourcesFolder() const override;
    std::shared_ptr<Picture> openPicture(const std::string& path) const override;

private:
    std::string installedFolder_;
};

// Addresses open in the desktop's default handler; message boxes and the
// clipboard are Qt's. A message box waits in a nested loop of the program's
// loop, which a quit ends.
class QtDesktop : public DesktopService {
public:
    explicit QtDesktop(QtEventLoop& loop) : loop_(loop) {}
    void ShowURL(const std::string& address) override;
    void MsgBox(const std::string& text) override;
    // Activates the application's front window.
    void bringToFront() override;
    std::string clipboardText() const override;
    void setClipboardText(const std::string& text) override;

private:
    QtEventLoop& loop_;
};

// The address without the "<" and ">" it may be written between.
std::string strippedAddress(const std::string& address);
