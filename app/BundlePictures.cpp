/*
 * Loads named pictures from the application's resources folder on demand, keeping each in its own
 * function-local BundlePicture.
 */
#include "app/BundlePictures.h"

#include "platform/framework/Application.h"

std::shared_ptr<Picture> BundlePicture::get() {
    Application& app = Application::current();
    // A cache made under an earlier application object is dropped, so a new application reads the
    // file afresh.
    if (application_ != app.serial()) {
        cache_.reset();
        application_ = app.serial();
    }
    if (cache_) return cache_;
    const PictureService& pictures = app.platform().pictures;
    std::optional<std::string> folder = pictures.resourcesFolder();
    if (!folder) return nullptr;
    // "/res" becomes "/res/" before the file name; "/res/" is used unchanged.
    const std::string separator = !folder->empty() && folder->back() == '/' ? "" : "/";
    cache_ = pictures.openPicture(*folder + separator + fileName_);
    return cache_;
}

std::shared_ptr<Picture> x_Quillmerelogo() {
    static BundlePicture picture("Quillmerelogo.png");
    return picture.get();
}

std::shared_ptr<Picture> x_Slumbrix32() {
    static BundlePicture picture("Slumbrix32.png");
    return picture.get();
}

std::shared_ptr<Picture> x_Slumbrix32gray() {
    static BundlePicture picture("Slumbrix32gray.png");
    return picture.get();
}
