/*
 * Serves picture files from a test folder. openPicture reads the whole file, counting every call
 * in openCount_ and each non-empty read in loadCount_. It takes a PNG's width and height from the
 * big-endian fields at bytes 16 and 20 of the header, and any other non-empty file opens as a 0 by
 * 0 picture. pngBytes builds just enough of such a header. writeFile always writes into the folder
 * given at construction, even after setResourcesFolder has changed folder_.
 */
#include "platform/fake/FakePictures.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

class FakePicture : public Picture {
public:
    FakePicture(std::string path, int width, int height) : path_(std::move(path)), width_(width), height_(height) {}
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    std::string path() const override { return path_; }

private:
    std::string path_;
    int width_;
    int height_;
};

const char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// Reads four bytes most significant first: 00 00 01 E0 gives 480.
int bigEndian32(const std::string& bytes, std::size_t at) {
    return static_cast<int>((static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
                            (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]));
}

// Appends the value most significant byte first: 640 gives 00 00 02 80.
void appendBigEndian32(std::string& bytes, int value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

}  // namespace

FakePictures::FakePictures(std::string folder) : created_(folder), folder_(std::move(folder)) {
    std::filesystem::create_directories(created_);
}

std::shared_ptr<Picture> FakePictures::openPicture(const std::string& path) const {
    ++openCount_;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return nullptr;
    ++loadCount_;
    // Signature (8), chunk length (4), "IHDR" (4), width (4), height (4).
    if (bytes.size() >= 24 && bytes.compare(0, 8, kPngSignature, 8) == 0) {
        return std::make_shared<FakePicture>(path, bigEndian32(bytes, 16), bigEndian32(bytes, 20));
    }
    return std::make_shared<FakePicture>(path, 0, 0);
}

void FakePictures::writeFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(std::filesystem::path(created_) / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string FakePictures::pngBytes(int width, int height) {
    std::string bytes(kPngSignature, 8);
    appendBigEndian32(bytes, 13);
    bytes += "IHDR";
    appendBigEndian32(bytes, width);
    appendBigEndian32(bytes, height);
    // These five bytes fill the declared data length of 13 after the 4-byte width and 4-byte
    // height.
    bytes += std::string("\x08\x06\x00\x00\x00", 5);
    return bytes;
}
