/*
 * Checks that a bundle picture is read from the resources folder once and then served from its
 * cache, that a missing folder or an unreadable file gives nothing and caches nothing, and that a
 * cache belongs to one run of the application. The fake platform counts opens and successful
 * loads, which is how each test tells a cache hit from a fresh read. The fixture attaches the fake
 * to a new application, so each test starts with an empty cache.
 */
#include <gtest/gtest.h>

#include "app/BundlePictures.h"
#include "platform/fake/FakePlatform.h"
#include "platform/framework/Application.h"

namespace {

class PictureApp : public Application {};

class BundlePicturesTest : public ::testing::Test {
protected:
    BundlePicturesTest() { fake.attach(app); }
    FakePlatform fake;
    PictureApp app;
};

}  // namespace

TEST_F(BundlePicturesTest, ASecondCallReturnsTheSamePictureWithoutReadingAgain) {
    fake.pictures.writeFile("Slumbrix32.png", FakePictures::pngBytes(32, 30));
    BundlePicture picture("Slumbrix32.png");
    std::shared_ptr<Picture> first = picture.get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Width(), 32);
    EXPECT_EQ(picture.get(), first);
    // One open across two calls shows that the second call came from the cache.
    EXPECT_EQ(fake.pictures.openCount(), 1);
}

TEST_F(BundlePicturesTest, WithoutAResourcesFolderThereIsNothingAndNothingIsRead) {
    fake.pictures.writeFile("Slumbrix32.png", FakePictures::pngBytes(32, 30));
    fake.pictures.setResourcesFolder(std::nullopt);
    BundlePicture picture("Slumbrix32.png");
    EXPECT_EQ(picture.get(), nullptr);
    EXPECT_EQ(fake.pictures.openCount(), 0);
    fake.pictures.setResourcesFolder(fake.files.root() + "/Resources");
    // The same object loads once the folder is back, so the earlier call left nothing cached.
    EXPECT_NE(picture.get(), nullptr) << "the cache stayed empty";
}

TEST_F(BundlePicturesTest, AnUnreadableFileGivesNothingAndTheNextCallTriesAgain) {
    BundlePicture picture("Quillmerelogo.png");
    EXPECT_EQ(picture.get(), nullptr);
    fake.pictures.writeFile("Quillmerelogo.png", "");
    EXPECT_EQ(picture.get(), nullptr);
    // Both calls opened the file, the missing one included, yet neither loaded a picture.
    EXPECT_EQ(fake.pictures.openCount(), 2);
    fake.pictures.writeFile("Quillmerelogo.png", FakePictures::pngBytes(148, 144));
    ASSERT_NE(picture.get(), nullptr);
    picture.get();
    // Only one further open: the extra get after the successful load came from the cache, and
    // exactly one load happened in the test.
    EXPECT_EQ(fake.pictures.openCount(), 3);
    EXPECT_EQ(fake.pictures.loadCount(), 1);
}

TEST_F(BundlePicturesTest, TheThreeAccessorsReadTheirOwnFiles) {
    const std::pair<std::shared_ptr<Picture> (*)(), const char*> accessors[] = {
        {&x_Quillmerelogo, "Quillmerelogo.png"}, {&x_Slumbrix32, "Slumbrix32.png"}, {&x_Slumbrix32gray, "Slumbrix32gray.png"}};
    for (const auto& [accessor, file] : accessors) {
        EXPECT_EQ(accessor(), nullptr) << file;
        fake.pictures.writeFile(file, FakePictures::pngBytes(1, 1));
        std::shared_ptr<Picture> picture = accessor();
        ASSERT_NE(picture, nullptr) << file;
        // Each picture's path lies in the Resources folder under the fake file root.
        EXPECT_EQ(picture->path(), fake.files.root() + "/Resources/" + file);
        EXPECT_EQ(accessor(), picture) << file;
    }
    // One load for each of the three accessors, although each was called three times.
    EXPECT_EQ(fake.pictures.loadCount(), 3);
}

TEST_F(BundlePicturesTest, ACacheBelongsToOneRunOfTheApplication) {
    fake.pictures.writeFile("Slumbrix32gray.png", FakePictures::pngBytes(32, 30));
    BundlePicture picture("Slumbrix32gray.png");
    ASSERT_NE(picture.get(), nullptr);
    {
        FakePlatform other;
        PictureApp next;
        other.attach(next);
        // The picture had been cached, yet with another application attached it gives nothing.
        EXPECT_EQ(picture.get(), nullptr) << "a new application starts with an empty cache";
    }
}
