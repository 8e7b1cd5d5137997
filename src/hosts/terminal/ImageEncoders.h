// The graphics modes as terminal images, written from the palette indices: the frame
// enlarged by nearest neighbours, so that every pixel keeps its palette colour exactly and
// no colour is quantised again. Sixels carry the palette as their colour registers (register
// n is palette index n, the same in every image); kitty images are raw RGB. Either can be
// written for a band of the picture's rows only, so that a small change costs little.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Screen.h"

struct z_stream_s;

namespace korvane::terminal {

// zlib's deflate, its working memory taken at the first image and kept for the next.
class Deflater {
  public:
    Deflater();
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    // `in` compressed into `out`, in the zlib format at level 1; false where zlib failed.
    bool pack(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out);

  private:
    std::unique_ptr<z_stream_s> stream_;
    bool ready_ = false;
};

class IndexedPicture {
  public:
    // The frame shown at width x height pixels, at most MaxImageWidth x MaxImageHeight: no
    // terminal's size or pixel size makes an image larger.
    void configure(int sourceWidth, int sourceHeight, int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    // Row y of the enlarged picture, with the cursor drawn in: `width()` palette indices.
    const std::uint8_t* row(const IndexedFrame& frame, const CursorOverlay& cursor, int y);

    // Buffers for the encoders, kept with the picture so that a frame allocates nothing once
    // they have grown.
    std::vector<std::uint8_t> rgb, packed;
    std::vector<std::uint8_t> colours, masks;  // a sixel band's colours and their columns' bits
    std::string payload;                       // a kitty image in base64
    Deflater deflater;                         // for kitty's payload

  private:
    int sourceWidth_ = 0, sourceHeight_ = 0, width_ = 0, height_ = 0;
    std::vector<int> sourceX_, sourceY_;
    std::vector<std::uint8_t> line_;
    std::vector<std::uint8_t> sourceLine_;  // the source row under the cursor, with it drawn in
};

// A sixel image of rows [y0, y1) of the picture, from DCS to ST. Zero bits are transparent,
// so a band can be drawn over the picture that is already there.
void appendSixels(IndexedPicture& picture, const IndexedFrame& frame, const CursorOverlay& cursor, int y0, int y1,
                  std::string& out);

// A kitty graphics image of rows [y0, y1), shown over `columns` x `rows` cells at the cursor,
// with image number `id` (an earlier image of that number is deleted first). Asks for no
// reply, since a reply would arrive as typed bytes.
void appendKitty(IndexedPicture& picture, const IndexedFrame& frame, const CursorOverlay& cursor, int y0, int y1,
                 int columns, int rows, int id, std::string& out);

}  // namespace korvane::terminal
