// Sixels and kitty images from palette indices.
#include "ImageEncoders.h"

#include <algorithm>
#include <array>
#include <new>

#include <zlib.h>

#include "CellGrid.h"
#include "Geometry.h"
#include "common/Pixels.h"

namespace korvane::terminal {
namespace {

constexpr char Base64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Kitty takes its payload in chunks of at most 4096 bytes of base64.
constexpr std::size_t KittyChunk = 4096;

// A sixel run: the character repeated, "!n" once a repeat is shorter than the run.
void appendRun(std::string& out, char sixel, int count) {
    if (count > 3) {
        out += '!';
        appendNumber(out, count);
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

// Sixel colours run from 0 to 100, and adding 127 rounds to the nearest: 170 gives 17127 / 255 =
// 67.
int percent(std::uint8_t level) { return (level * 100 + 127) / 255; }

// zlib's memory from the program's own allocator, as the rest of the encoders' is.
voidpf zlibAlloc(voidpf, uInt items, uInt size) {
    // The nothrow form returns null on failure, which zlib turns into an error code; an exception
    // must not pass through its C code. Widening items first keeps the product from overflowing
    // uInt.
    return ::operator new(static_cast<std::size_t>(items) * size, std::nothrow);
}
void zlibFree(voidpf, voidpf address) { ::operator delete(address); }

}  // namespace

Deflater::Deflater() : stream_(std::make_unique<z_stream>()) {}

Deflater::~Deflater() {
    // ready_ is set only by a successful deflateInit(), so a stream that was never set up is not
    // ended.
    if (ready_) deflateEnd(stream_.get());
}

// The first call sets the stream up at level 1, the fastest, and later calls only reset it, which
// reuses its memory from frame to frame. On false the contents of out are not a usable stream, and
// appendKitty() sends the raw bytes instead.
bool Deflater::pack(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out) {
    z_stream& z = *stream_;
    if (!ready_) {
        z.zalloc = zlibAlloc;
        z.zfree = zlibFree;
        z.opaque = nullptr;
        ready_ = deflateInit(&z, 1) == Z_OK;
        if (!ready_) return false;
    } else if (deflateReset(&z) != Z_OK) {
        return false;
    }
    // deflateBound() gives room for the worst case, so a single deflate() with Z_FINISH can
    // complete; out is cut to the true length afterwards.
    out.resize(deflateBound(&z, static_cast<uLong>(in.size())));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) return false;
    out.resize(z.total_out);
    return true;
}

void IndexedPicture::configure(int sourceWidth, int sourceHeight, int width, int height) {
    width = std::clamp(width, 0, MaxImageWidth);
    height = std::clamp(height, 0, MaxImageHeight);
    // Comparing after the clamp lets a repeated oversized request match the stored size, so the
    // tables are rebuilt only when a size really changes.
    if (sourceWidth == sourceWidth_ && sourceHeight == sourceHeight_ && width == width_ && height == height_) return;
    sourceWidth_ = sourceWidth;
    sourceHeight_ = sourceHeight;
    width_ = width;
    height_ = height;
    sourceX_.resize(static_cast<std::size_t>(width));
    sourceY_.resize(static_cast<std::size_t>(height));
    // The centre of each output pixel, so that the enlarged columns are spread evenly.
    for (int x = 0; x < width; ++x)
        sourceX_[static_cast<std::size_t>(x)] = picture::centreSource(x, width, sourceWidth);
    for (int y = 0; y < height; ++y)
        sourceY_[static_cast<std::size_t>(y)] = picture::centreSource(y, height, sourceHeight);
    line_.resize(static_cast<std::size_t>(width));
    sourceLine_.resize(static_cast<std::size_t>(sourceWidth));
}

// Builds one output line by looking up its source row and then each source column in the tables
// configure() made, so the frame must have the source size given there. The result points into
// line_, which the next call overwrites: use a row before asking for another.
const std::uint8_t* IndexedPicture::row(const IndexedFrame& frame, const CursorOverlay& cursor, int y) {
    const std::uint8_t* source = picture::rowWithCursor(frame.indices, frame.width, &cursor,
                                                        sourceY_[static_cast<std::size_t>(y)], sourceLine_.data());
    for (int x = 0; x < width_; ++x)
        line_[static_cast<std::size_t>(x)] = source[sourceX_[static_cast<std::size_t>(x)]];
    return line_.data();
}

// Works in bands of six rows, as one sixel character holds six pixels of a column. Each band is
// read once into one mask row per colour met, then written colour by colour over the same band.
void appendSixels(IndexedPicture& picture, const IndexedFrame& frame, const CursorOverlay& cursor, int y0, int y1,
                  std::string& out) {
    const int width = picture.width();
    y1 = std::min(y1, picture.height());
    if (y0 >= y1 || width <= 0) return;
    // P2 = 1: pixels no colour sets keep what the terminal shows there.
    out += "\x1bP0;1;0q\"1;1;";
    appendNumber(out, width);
    out += ';';
    appendNumber(out, y1 - y0);

    // defined lasts for the whole image, so a colour is described once, while slot is cleared for
    // each band and gives a colour's place in that band's masks.
    std::array<bool, 256> defined{};
    std::array<int, 256> slot{};
    std::vector<std::uint8_t>& colours = picture.colours;
    std::vector<std::uint8_t>& masks = picture.masks;
    for (int top = y0; top < y1; top += 6) {
        const int bandRows = std::min(6, y1 - top);
        colours.clear();
        slot.fill(-1);
        masks.clear();
        for (int k = 0; k < bandRows; ++k) {
            const std::uint8_t* line = picture.row(frame, cursor, top + k);
            for (int x = 0; x < width; ++x) {
                const std::uint8_t index = line[x];
                if (slot[index] < 0) {
                    slot[index] = static_cast<int>(colours.size());
                    colours.push_back(index);
                    // A new colour adds one row of zeroed masks at the end, so slot s begins at s
                    // * width.
                    masks.resize(masks.size() + static_cast<std::size_t>(width), 0);
                }
                // Bit 0 is the band's top row: a colour in rows 0 and 2 of a column gets mask 1 +
                // 4 = 5, sent as 'D'.
                masks[static_cast<std::size_t>(slot[index]) * width + x] |= static_cast<std::uint8_t>(1 << k);
            }
        }
        for (std::size_t c = 0; c < colours.size(); ++c) {
            const std::uint8_t index = colours[c];
            out += '#';
            appendNumber(out, index);
            if (!defined[index]) {
                // Register n is palette index n, defined where it is first used.
                const Rgb rgb = (*frame.palette)[index];
                out += ";2;";
                appendNumber(out, percent(rgb.r));
                out += ';';
                appendNumber(out, percent(rgb.g));
                out += ';';
                appendNumber(out, percent(rgb.b));
                defined[index] = true;
                // xterm does not take a register it is given a colour for as the one to draw
                // with: it is chosen again.
                out += '#';
                appendNumber(out, index);
            }
            // Taken only now that masks has stopped growing, since a resize could move its
            // storage.
            const std::uint8_t* mask = &masks[c * static_cast<std::size_t>(width)];
            // Trailing empty columns need not be sent.
            int end = width;
            while (end > 0 && mask[end - 1] == 0)
                --end;
            int x = 0;
            while (x < end) {
                int run = 1;
                while (x + run < end && mask[x + run] == mask[x])
                    ++run;
                // Masks run from 0 to 63, which gives the characters '?' to '~'.
                appendRun(out, static_cast<char>('?' + mask[x]), run);
                x += run;
            }
            // '$' goes back to the left edge so the next colour is laid over the same band; '-'
            // after the last colour moves down to the next band.
            out += c + 1 < colours.size() ? '$' : '-';
        }
    }
    out += "\x1b\\";
}

void appendKitty(IndexedPicture& picture, const IndexedFrame& frame, const CursorOverlay& cursor, int y0, int y1,
                 int columns, int rows, int id, std::string& out) {
    const int width = picture.width();
    y1 = std::min(y1, picture.height());
    if (y0 >= y1 || width <= 0) return;
    // Deletes the earlier image of this id and its data before the new one is sent. q=2 stops the
    // terminal's replies, which would otherwise arrive among the typed input.
    out += "\x1b_Ga=d,d=I,q=2,i=";
    appendNumber(out, id);
    out += "\x1b\\";

    // The RGB bytes, compressed (flat colours shrink to almost nothing), then in base64.
    std::vector<std::uint8_t>& rgb = picture.rgb;
    rgb.resize(static_cast<std::size_t>(width) * (y1 - y0) * 3);
    std::size_t filledTo = 0;
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* line = picture.row(frame, cursor, y);
        for (int x = 0; x < width; ++x) {
            const Rgb colour = (*frame.palette)[line[x]];
            rgb[filledTo++] = colour.r;
            rgb[filledTo++] = colour.g;
            rgb[filledTo++] = colour.b;
        }
    }
    std::vector<std::uint8_t>& packed = picture.packed;
    const bool zipped = picture.deflater.pack(rgb, packed);
    const std::uint8_t* bytes = zipped ? packed.data() : rgb.data();
    const std::size_t byteCount = zipped ? packed.size() : rgb.size();

    std::string& payload = picture.payload;
    payload.clear();
    // Four characters for every three bytes, and 4 more for a partial group: 10 bytes reserve 17
    // and need 16.
    payload.reserve(byteCount * 4 / 3 + 4);
    std::array<std::uint8_t, 3> triple{};
    int filled = 0;
    auto put = [&](std::uint8_t byte) {
        triple[static_cast<std::size_t>(filled++)] = byte;
        if (filled < 3) return;
        const std::uint32_t v = triple[0] << 16 | triple[1] << 8 | triple[2];
        payload += Base64[(v >> 18) & 63];
        payload += Base64[(v >> 12) & 63];
        payload += Base64[(v >> 6) & 63];
        payload += Base64[v & 63];
        filled = 0;
    };
    for (std::size_t i = 0; i < byteCount; ++i)
        put(bytes[i]);
    if (filled > 0) {
        // Kept aside because put() changes filled. With one byte left, two zeros complete the
        // group, and its last two characters are then replaced by "==".
        const int have = filled;
        while (filled != 0)
            put(0);
        payload.resize(payload.size() - static_cast<std::size_t>(3 - have));
        payload.append(static_cast<std::size_t>(3 - have), '=');
    }

    // A chunk's 4096 is a multiple of 4, so no base64 group is split. A payload of 10000 goes out
    // as 4096, 4096 and 1808; only the first chunk carries the image's keys, and m=1 announces
    // that more follow.
    for (std::size_t at = 0; at < payload.size(); at += KittyChunk) {
        // With >=, a payload of exactly 4096 is marked last at once and no empty chunk is needed
        // to close it.
        const bool last = at + KittyChunk >= payload.size();
        out += "\x1b_G";
        if (at == 0) {
            // Raw RGB, shown at once over the cells given; the cursor stays where it is.
            out += zipped ? "a=T,f=24,o=z,q=2,C=1,s=" : "a=T,f=24,q=2,C=1,s=";
            appendNumber(out, width);
            out += ",v=";
            appendNumber(out, y1 - y0);
            out += ",c=";
            appendNumber(out, columns);
            out += ",r=";
            appendNumber(out, rows);
            out += ",i=";
            appendNumber(out, id);
            out += ',';
        }
        out += last ? "m=0;" : "m=1;";
        out.append(payload, at, KittyChunk);
        out += "\x1b\\";
    }
}

}  // namespace korvane::terminal
