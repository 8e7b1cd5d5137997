/*
 * Writes palette-indexed frames to 8-bit PNG files through libpng and reads such files back. Both
 * write paths, to a caller's path and to a newly named file in a folder, meet in writePng(), which
 * encodes into an already open stream and leaves closing it to its caller. A PngReport on the
 * stack of each encode or decode carries the failure reason out of libpng's C callbacks:
 * onPngError() jumps back to the setjmp point, where the libpng structs are freed and the reason
 * is thrown as a HostError.
 */
#include "PngFile.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/ProgramExit.h"

namespace korvane {
namespace {

// Drops the result of fclose, so the write paths release the pointer and close the stream
// themselves, while this covers reading and early exits.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void failWith(const std::string& what, const std::string& path, const std::string& reason) {
    throw HostError{what + " " + path + ": " + reason};
}

// libpng reports through these instead of printing: its first error becomes the one message
// the caller reports, and its warnings (about nothing the program can act on) are dropped.
struct PngReport {
    std::FILE* file = nullptr;
    std::string error;
    // Zero until a stdio write or flush fails.
    int writeErrno = 0;
};

// libpng requires that an error handler does not return, hence the jump to the setjmp in
// writePng() or readIndexedPng().
[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
    auto* report = static_cast<PngReport*>(png_get_error_ptr(png));
    if (report->error.empty()) report->error = message ? message : "PNG error";
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Writes through stdio but keeps errno, so that a full disk is said as such.
void writeData(png_structp png, png_bytep data, png_size_t length) {
    auto* report = static_cast<PngReport*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, report->file) != length) {
        // Saved at once, before png_error() and the cleanup after the jump can change errno.
        report->writeErrno = errno;
        png_error(png, "write error");
    }
}

void flushData(png_structp png) {
    auto* report = static_cast<PngReport*>(png_get_io_ptr(png));
    if (std::fflush(report->file) != 0) {
        report->writeErrno = errno;
        png_error(png, "write error");
    }
}

// The saved errno wins over libpng's text: a full disk gives the system's message for ENOSPC, not
// the bare "write error" passed to png_error().
std::string reasonOf(const PngReport& report) {
    if (report.writeErrno) return std::strerror(report.writeErrno);
    return report.error.empty() ? "PNG encoder failed" : report.error;
}

void writePng(std::FILE* file, const std::string& path, const IndexedFrame& frame, PixelAspect aspect) {
    PngReport report;
    report.file = file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &report, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A null info covers both failures, as it is also null when png could not be created.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        failWith("cannot write", path, "out of memory");
    }
    // Errors raised by the libpng calls below resume here. png and info are set before this point
    // and not changed until the final destroy, so they are still valid to free.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        failWith("cannot write", path, reasonOf(report));
    }
    png_set_write_fn(png, &report, writeData, flushData);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int i = 0; i < frame.paletteSize; ++i) {
        const Rgb& c = (*frame.palette)[static_cast<std::size_t>(i)];
        colours[i] = png_color{c.r, c.g, c.b};
    }
    png_set_PLTE(png, info, colours, frame.paletteSize);
    // pHYs gives pixels per unit along each axis: the narrower pixel has more of them.
    if (aspect.width != aspect.height)
        png_set_pHYs(png, info, static_cast<png_uint_32>(aspect.height), static_cast<png_uint_32>(aspect.width),
                     PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    for (int y = 0; y < frame.height; ++y) {
        // Rows lie back to back, one byte per index, so row y starts at y * width and goes to
        // libpng unconverted.
        png_write_row(png, frame.indices + static_cast<std::size_t>(y) * frame.width);
    }
    png_write_end(png, info);
    png_write_flush(png);
    png_destroy_write_struct(&png, &info);
}

// Local time to the second, so two screenshots within one second get the same stamp and
// saveScreenshotIn() has to number them. With a four-digit year the text is 23 characters plus the
// terminator.
std::string screenshotStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "korvane-%Y%m%d-%H%M%S", &local);
    return stamp;
}

}  // namespace

void writeIndexedPng(const std::string& path, const IndexedFrame& frame, PixelAspect aspect) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) failWith("cannot write", path, std::strerror(errno));
    writePng(file.get(), path, frame, aspect);
    std::FILE* f = file.release();
    // Buffered data may reach the disk only at this close, so a full disk can show up here after
    // the encoder has succeeded.
    if (std::fclose(f) != 0) failWith("cannot write", path, std::strerror(errno));
}

void writeScreenshot(const std::string& path, const Screen& screen) {
    writeIndexedPng(path, screen.frame(), ScreenPixelAspect);
}

std::string saveScreenshotIn(const std::string& folder, const Screen& screen) {
    const std::string stamp = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + screenshotStamp();
    // Never an existing name, and never through a symbolic link planted under the next one.
    int fd = -1;
    std::string path;
    for (int n = 1; fd < 0; ++n) {
        path = stamp + (n == 1 ? "" : "-" + std::to_string(n)) + ".png";
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Only a taken name moves on to the next number; other errors, such as a missing folder,
        // fail at once. The names run from the plain stamp through -2 up to -1000, then the search
        // gives up.
        if (fd < 0 && (errno != EEXIST || n == 1000)) failWith("cannot write", path, std::strerror(errno));
    }
    File file(fdopen(fd, "wb"));
    if (!file) {
        // Kept because close() and unlink() may overwrite errno. The descriptor is closed by hand
        // as no stream took it over.
        const int error = errno;
        close(fd);
        unlink(path.c_str());
        failWith("cannot write", path, std::strerror(error));
    }
    try {
        writePng(file.get(), path, screen.frame(), ScreenPixelAspect);
        if (std::fclose(file.release()) != 0) failWith("cannot write", path, std::strerror(errno));
    } catch (const HostError&) {
        // Closes the stream if writePng() threw; after a failed fclose the pointer is already
        // released and this does nothing.
        file.reset();
        unlink(path.c_str());
        throw;
    }
    return path;
}

IndexedImage readIndexedPng(const std::string& path) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) failWith("cannot read", path, std::strerror(errno));
    PngReport report;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &report, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        failWith("cannot read", path, "out of memory");
    }
    IndexedImage image;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        failWith("cannot read", path, "not a PNG file (" + reasonOf(report) + ")");
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    // Eight bits per index means one byte per pixel, which the buffer size and row offsets below
    // rely on.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        failWith("cannot read", path, "not an 8-bit indexed PNG");
    }
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    png_uint_32 xPerUnit = 0, yPerUnit = 0;
    int unit = 0;
    // The axes swap back here: 6 across and 5 down become width 5, height 6. The unit is ignored
    // because only the ratio matters, and a zero on either axis leaves the aspect square.
    if (png_get_pHYs(png, info, &xPerUnit, &yPerUnit, &unit) && xPerUnit && yPerUnit)
        image.aspect = {static_cast<int>(yPerUnit), static_cast<int>(xPerUnit)};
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

}  // namespace korvane
