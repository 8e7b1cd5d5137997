#include "PngFile.h"

#include <png.h>

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/ProgramExit.h"

namespace korvane {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void failWith(const std::string& what, const std::string& path, const char* reason) {
    throw HostError{what + " " + path + ": " + reason};
}

}  // namespace

void writeIndexedPng(const std::string& path, const IndexedFrame& frame) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) failWith("cannot write", path, std::strerror(errno));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        failWith("cannot write", path, "out of memory");
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        failWith("cannot write", path, "PNG encoder failed");
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int i = 0; i < frame.paletteSize; ++i) {
        const Rgb& c = (*frame.palette)[static_cast<std::size_t>(i)];
        colours[i] = png_color{c.r, c.g, c.b};
    }
    png_set_PLTE(png, info, colours, frame.paletteSize);
    png_write_info(png, info);
    for (int y = 0; y < frame.height; ++y) {
        png_write_row(png, frame.indices + static_cast<std::size_t>(y) * frame.width);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (std::fflush(file.get()) != 0) failWith("cannot write", path, std::strerror(errno));
}

void writeScreenshot(const std::string& path, const Screen& screen) { writeIndexedPng(path, screen.frame()); }

IndexedImage readIndexedPng(const std::string& path) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) failWith("cannot read", path, std::strerror(errno));
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        failWith("cannot read", path, "out of memory");
    }
    IndexedImage image;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        failWith("cannot read", path, "not a PNG file");
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        failWith("cannot read", path, "not an 8-bit indexed PNG");
    }
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    for (int i = 0; i < count; ++i)
        image.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
    image.indices.resize(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        png_read_row(png, image.indices.data() + static_cast<std::size_t>(y) * image.width, nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

std::string freshScreenshotName() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "korvane-%Y%m%d-%H%M%S", &local);
    std::string name = std::string(stamp) + ".png";
    struct stat st {};
    for (int n = 2; stat(name.c_str(), &st) == 0; ++n)
        name = std::string(stamp) + "-" + std::to_string(n) + ".png";
    return name;
}

}  // namespace korvane
