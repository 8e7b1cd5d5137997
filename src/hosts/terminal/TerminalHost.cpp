// The terminal host: the PC's screen in a terminal, keys from its input in raw mode, the
// time of day from the system clock. Waiting happens in poll() on the terminal and on the
// pipe the signal handlers write into, so an idle game costs no CPU.
#include "TerminalHost.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chafa.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CellGrid.h"
#include "Detection.h"
#include "Geometry.h"
#include "ImageEncoders.h"
#include "KeyDecoder.h"
#include "Painters.h"
#include "TerminalSession.h"
#include "common/BusyFrames.h"
#include "common/FrameChanges.h"
#include "common/Pixels.h"
#include "common/WallClock.h"
#include "platform/Clock.h"
#include "platform/KeyQueue.h"
#include "platform/ProgramExit.h"
#include "platform/Screen.h"

namespace korvane {
namespace {

using namespace terminal;
using SteadyClock = std::chrono::steady_clock;

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

class TerminalHost final : public Host {
  public:
    TerminalHost();
    ~TerminalHost() override;
    TerminalHost(const TerminalHost&) = delete;
    TerminalHost& operator=(const TerminalHost&) = delete;

    Ticks now() override;
    void pump(KeyQueue& keys, const Screen& screen) override;
    void wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) override;

  private:
    // Where the screen goes in the terminal now.
    struct Layout {
        std::optional<CellArea> area;  // nothing: the terminal is too small for this screen
        int omittedRow = 0;            // a text row left out on a terminal one row short
        int needColumns = 0, needRows = 0;
    };

    void detect();
    void readSize();
    // Handles what the signal handlers sent; true when the terminal must be repainted.
    bool takeSignals();
    void readKeys(KeyQueue& keys, const Screen& screen);
    // While the terminal is too small for the screen, nothing goes on: keys stay unread in
    // the terminal and the program waits here until the terminal is larger again.
    void holdWhileTooSmall(const Screen& screen);

    // A frame: what changed, the layout, the screen drawn into cells or an image, the
    // cursor placed over it, and the bytes sent.
    void present(const Screen& screen);
    bool changed(const Screen& screen) const;
    Layout layoutFor(const Screen& screen) const;
    void startAfresh(const CellArea& area);
    void drawTextScreen(const Screen& screen, const Layout& layout);
    void drawSymbols(const Screen& screen);
    void drawImage(const Screen& screen, bool all);
    void placeCursor(const Screen& screen, const Layout& layout);
    void presentTooSmall(int needColumns, int needRows);
    void send(const std::string& bytes);
    void remember(const Screen& screen, const Layout& layout);

    PixelMode pixelMode_ = PixelMode::Symbols;
    ColourDepth depth_ = ColourDepth::Direct;
    TerminalSize size_;
    KeyDecoder decoder_;
    CellGrid grid_;
    std::unique_ptr<PicturePainter> symbols_;
    IndexedPicture picture_;
    // The frame last sent as an image, to send again only the cell rows that changed.
    std::vector<std::uint8_t> sentFrame_;
    std::vector<bool> changedSource_;  // per frame row
    std::vector<bool> dirtyRows_;      // per cell row
    std::string out_;

    const WallClock clock_;
    SteadyClock::time_point lastByte_;
    BusyFrames busyFrames_{TerminalBusyFramePeriod};

    bool repaintAll_ = true;
    bool tooSmall_ = false;
    bool lost_ = false;  // the terminal went away: nothing more is written
    std::uint64_t shownVersion_ = 0;
    ScreenMode shownMode_ = ScreenMode::Text80;
    CursorOverlay shownCursor_;
    Layout shownLayout_;
};

TerminalHost::TerminalHost() {
    // libchafa would start a pool of threads; the program keeps to one.
    chafa_set_n_threads(1);
    detect();
    beginSession(STDIN_FILENO, STDOUT_FILENO);
    readSize();
    out_.reserve(64 * 1024);
}

TerminalHost::~TerminalHost() {
    symbols_.reset();
    endSession();
}

void TerminalHost::detect() {
    // Checked before the terminal is taken, so that a bad value is one line on a sane terminal.
    TerminalTraits traits;
    const std::string_view term = environment("TERM");
    traits.insideMultiplexer = !environment("TMUX").empty() || startsWith(term, "tmux") || startsWith(term, "screen");

    // libchafa's database of terminals tells which speak kitty graphics or sixels; the images
    // themselves are written here, from the palette.
    gchar** envp = g_get_environ();
    ChafaTermInfo* termInfo = chafa_term_db_detect(chafa_term_db_get_default(), envp);
    g_strfreev(envp);
    traits.kitty = chafa_term_info_have_seq(termInfo, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1);
    traits.sixels = chafa_term_info_have_seq(termInfo, CHAFA_TERM_SEQ_BEGIN_SIXELS);
    chafa_term_info_unref(termInfo);

    depth_ = chooseColourDepth(terminfoColours(STDOUT_FILENO), environment("COLORTERM"));

    const auto mode = choosePixelMode(environment("KORVANE_TERMINAL_GRAPHICS"), traits);
    if (!mode) throw HostError{"KORVANE_TERMINAL_GRAPHICS must be symbols, sixels or kitty"};
    pixelMode_ = *mode;
}

void TerminalHost::readSize() {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        size_ = {ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel};
    }
}

Ticks TerminalHost::now() { return clock_.now(); }

bool TerminalHost::takeSignals() {
    std::array<unsigned char, 64> signals{};
    bool repaint = false;
    for (;;) {
        const ssize_t n = ::read(signalPipe(), signals.data(), signals.size());
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            const int signal = signals[static_cast<std::size_t>(i)];
            if (signal == SIGCONT) {
                checkTaken();  // the handler did so too, but the shell may have come after it
                repaint = true;
            } else if (signal == SIGWINCH) {
                repaint = true;
            } else {
                throw ProgramExit{128 + signal};
            }
        }
    }
    if (repaint) {
        readSize();
        repaintAll_ = true;
    }
    return repaint;
}

void TerminalHost::readKeys(KeyQueue& keys, const Screen& screen) {
    std::array<char, 256> buffer{};
    for (;;) {
        // Only a read that poll() says will not block: after a stop the terminal may be in the
        // shell's line mode, where a read waits for a whole line.
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        if (::poll(&fd, 1, 0) <= 0 || !(fd.revents & POLLIN)) break;
        const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        decoder_.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)), keys);
        lastByte_ = SteadyClock::now();
    }
    if (decoder_.pending()) {
        const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - lastByte_);
        decoder_.quiet(static_cast<int>(quiet.count()), keys);
    }
    if (const std::optional<CellPress> press = decoder_.takePress()) {
        if (shownLayout_.area && !tooSmall_) {
            const IndexedFrame frame = screen.frame();
            const CellArea& area = *shownLayout_.area;
            std::optional<PointerPress> pixel =
                pixelForPress(area, screen.mode() == ScreenMode::Text80, Screen::TextRows, shownLayout_.omittedRow,
                              frame.width, frame.height, press->column, press->row);
            // Text among symbols is laid a character a cell: a press on one is a press on it.
            if (pixel && symbols_ && screen.mode() != ScreenMode::Text80 && pixelMode_ == PixelMode::Symbols) {
                if (const auto text = symbols_->pressOnText(press->column - area.left, press->row - area.top))
                    pixel = text;
            }
            if (pixel) keys.press(*pixel);
        }
    }
    if (decoder_.takeRepaintRequest()) repaintAll_ = true;
    // Where there is no shell to return to, Ctrl+Z is a key the game does not use.
    if (decoder_.takeSuspendRequest() && canSuspend()) {
        suspendSelf();
        repaintAll_ = true;
    }
}

void TerminalHost::send(const std::string& bytes) {
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0 && !lost_) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd fd{STDOUT_FILENO, POLLOUT, 0};
            ::poll(&fd, 1, 100);
            continue;
        }
        if (n <= 0) {
            lost_ = true;  // a hangup follows; SIGHUP ends the run
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void TerminalHost::presentTooSmall(int needColumns, int needRows) {
    std::vector<std::string> lines{
        "Please make the terminal larger.",
        "This screen needs at least " + std::to_string(needColumns) + " x " + std::to_string(needRows) + ";",
        "it is " + std::to_string(size_.columns) + " x " + std::to_string(size_.rows) + " now.",
        "The game waits, and so do the keys you type.",
    };
    // Meanwhile the terminal's own signal keys work as they do for any program.
    if (signalKeysWork())
        lines.emplace_back(canSuspend() ? "Ctrl+C or Ctrl+\\ ends it, Ctrl+Z suspends it."
                                        : "Ctrl+C or Ctrl+\\ ends it.");
    out_ += blackBackground(depth_);
    out_ += "\x1b[2J\x1b[?25l\x1b[0;37;40m";
    const int top = std::max(0, (size_.rows - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string& line = lines[i];
        if (static_cast<int>(line.size()) > size_.columns) line.resize(static_cast<std::size_t>(size_.columns));
        appendCursorTo(out_, (size_.columns - static_cast<int>(line.size())) / 2, top + static_cast<int>(i));
        out_ += line;
    }
}

bool TerminalHost::changed(const Screen& screen) const {
    return repaintAll_ || screen.mode() != shownMode_ || screen.version() != shownVersion_ ||
           !sameCursor(screen.cursor(), shownCursor_);
}

TerminalHost::Layout TerminalHost::layoutFor(const Screen& screen) const {
    Layout layout;
    if (screen.mode() != ScreenMode::Text80) {
        // A sixel image that reaches the last row scrolls the terminal once it is drawn, so
        // sixels keep the bottom row free.
        TerminalSize room = size_;
        if (pixelMode_ == PixelMode::Sixels) room.rows -= 1;
        layout.area = pixelMode_ == PixelMode::Sixels ? fitImage(room) : fitPicture(room);
        const CellCount need = minimumPictureTerminal(size_);
        layout.needColumns = need.columns;
        layout.needRows = need.rows + (size_.rows - room.rows);
        return layout;
    }
    // A terminal one row short shows the text screen without one of its blank rows.
    std::uint32_t blankRows = 0;
    for (int row = 1; row <= Screen::TextRows; ++row) {
        bool blank = true;
        for (int column = 1; column <= screen.textColumns() && blank; ++column) {
            const std::uint8_t c = screen.characterAt(row, column);
            blank = c == ' ' || c == 0;
        }
        if (blank) blankRows |= 1u << (row - 1);
    }
    const CursorOverlay cursor = screen.cursor();
    const int cursorRow = cursor.visible ? (cursor.y + cursor.height - 1) / 16 + 1 : 0;
    layout.needColumns = screen.textColumns();
    // The smallest terminal that shows this screen: one row short where a row can be left out.
    layout.needRows = omittedTextRow(Screen::TextRows - 1, Screen::TextRows, blankRows, cursorRow)
                          ? Screen::TextRows - 1
                          : Screen::TextRows;
    const std::optional<int> omitted = omittedTextRow(size_.rows, Screen::TextRows, blankRows, cursorRow);
    if (!omitted) return layout;
    layout.omittedRow = *omitted;
    layout.area = placeText(size_, screen.textColumns(), Screen::TextRows - (*omitted > 0 ? 1 : 0));
    return layout;
}

void TerminalHost::startAfresh(const CellArea& area) {
    // Kitty keeps images until told; the alternate screen's text goes with the clear, which
    // paints the surround black as the PC's border was.
    if (pixelMode_ == PixelMode::Kitty) out_ += "\x1b_Ga=d,d=A,q=2\x1b\\";
    out_ += blackBackground(depth_);
    out_ += "\x1b[2J";
    grid_.reset(area);
    if (symbols_) symbols_->forget();
    sentFrame_.clear();
}

void TerminalHost::drawTextScreen(const Screen& screen, const Layout& layout) {
    drawText(screen, depth_, grid_, layout.omittedRow);
    grid_.appendChangedRows(depth_, out_);
}

void TerminalHost::drawSymbols(const Screen& screen) {
    if (!symbols_) symbols_ = std::make_unique<PicturePainter>(depth_);
    symbols_->drawSymbols(screen, grid_);
    grid_.appendChangedRows(depth_, out_);
}

void TerminalHost::drawImage(const Screen& screen, bool all) {
    const CellArea& area = grid_.area();
    const CellPixels cell = imageCell(size_, area);
    const int cellWidth = cell.width, cellHeight = cell.height;
    // Sixels drawn with cells smaller than the terminal's do not line up with its rows: the
    // whole picture goes each time.
    if (pixelMode_ == PixelMode::Sixels && !(cell == cellPixels(size_))) all = true;
    const IndexedFrame frame = screen.frame();
    const CursorOverlay cursor = screen.cursor();
    picture_.configure(frame.width, frame.height, area.columns * cellWidth, area.rows * cellHeight);

    // The cell rows whose pixels changed, or that the cursor left or entered.
    const auto pixels = static_cast<std::size_t>(frame.width * frame.height);
    if (sentFrame_.size() != pixels) all = true;
    std::vector<bool>& changedSource = changedSource_;
    changedSource.assign(static_cast<std::size_t>(frame.height), all);
    if (!all) {
        for (int y = 0; y < frame.height; ++y) {
            // A row the screen has not touched since it was sent is as it was.
            if (screen.rowVersion(y) <= shownVersion_) continue;
            const std::size_t at = static_cast<std::size_t>(y) * frame.width;
            int from = 0, to = 0;
            changedSource[static_cast<std::size_t>(y)] = rowDifference(frame.indices + at, sentFrame_.data() + at,
                                                                       static_cast<std::size_t>(frame.width), from, to);
        }
        for (const CursorOverlay* c : std::array<const CursorOverlay*, 2>{&shownCursor_, &cursor}) {
            if (!c->visible) continue;
            for (int y = std::max(0, c->y); y < std::min(frame.height, c->y + c->height); ++y)
                changedSource[static_cast<std::size_t>(y)] = true;
        }
    }
    dirtyRows_.assign(static_cast<std::size_t>(area.rows), false);
    for (int y = 0; y < picture_.height(); ++y) {
        const int sy = picture::centreSource(y, picture_.height(), frame.height);
        if (changedSource[static_cast<std::size_t>(sy)]) dirtyRows_[static_cast<std::size_t>(y / cellHeight)] = true;
    }
    sentFrame_.assign(frame.indices, frame.indices + pixels);

    for (int row = 0; row < area.rows;) {
        if (!dirtyRows_[static_cast<std::size_t>(row)]) {
            ++row;
            continue;
        }
        int end = row + 1;
        // Kitty replaces one image a cell row; sixels go out in bands of changed rows.
        if (pixelMode_ == PixelMode::Sixels)
            while (end < area.rows && dirtyRows_[static_cast<std::size_t>(end)])
                ++end;
        appendCursorTo(out_, area.left, area.top + row);
        if (pixelMode_ == PixelMode::Kitty) {
            appendKitty(picture_, frame, cursor, row * cellHeight, end * cellHeight, area.columns, end - row, row + 1,
                        out_);
        } else {
            appendSixels(picture_, frame, cursor, row * cellHeight, end * cellHeight, out_);
        }
        row = end;
    }
}

void TerminalHost::placeCursor(const Screen& screen, const Layout& layout) {
    const CursorOverlay cursor = screen.cursor();
    const CellArea& area = grid_.area();
    // Images carry the cursor in their pixels; cells need the terminal's own.
    bool show = cursor.visible && (screen.mode() == ScreenMode::Text80 || pixelMode_ == PixelMode::Symbols);
    int column = 0, row = 0;
    if (show && screen.mode() == ScreenMode::Text80) {
        const int cellWidth = 640 / screen.textColumns();
        const int textRow = (cursor.y + cursor.height - 1) / 16 + 1;
        column = area.left + cursor.x / cellWidth;
        row = area.top + gridRowForText(textRow, layout.omittedRow);
        show = textRow != layout.omittedRow;
    } else if (show) {
        // In the cell after the last character shown, where the text is laid one character
        // a cell: the typing cursor is too thin for symbols.
        const auto [textColumn, textRow] = symbols_->cellOfText(cursor.x / 8, cursor.y / 8);
        column = area.left + textColumn;
        row = area.top + textRow;
    }
    if (show) {
        appendCursorTo(out_, column, row);
        out_ += "\x1b[?25h";
    } else {
        out_ += "\x1b[?25l";
    }
}

void TerminalHost::remember(const Screen& screen, const Layout& layout) {
    repaintAll_ = false;
    shownVersion_ = screen.version();
    shownMode_ = screen.mode();
    shownCursor_ = screen.cursor();
    shownLayout_ = layout;
    busyFrames_.shown(SteadyClock::now());
}

void TerminalHost::present(const Screen& screen) {
    // In the background the terminal is the shell's; fg brings a SIGCONT and a repaint.
    if (lost_ || !held() || !changed(screen)) return;
    const Layout layout = layoutFor(screen);
    const bool all = repaintAll_ || tooSmall_ || screen.mode() != shownMode_ || !layout.area ||
                     !(grid_.area() == *layout.area) || layout.omittedRow != shownLayout_.omittedRow;

    out_.clear();
    out_ += "\x1b[?2026h";
    if (!layout.area) {
        if (!tooSmall_ || repaintAll_) presentTooSmall(layout.needColumns, layout.needRows);
        tooSmall_ = true;
        setSignalKeys(true);
    } else {
        if (all) startAfresh(*layout.area);
        tooSmall_ = false;
        setSignalKeys(false);
        if (screen.mode() == ScreenMode::Text80) {
            drawTextScreen(screen, layout);
        } else if (pixelMode_ == PixelMode::Symbols) {
            drawSymbols(screen);
        } else {
            drawImage(screen, all);
        }
        placeCursor(screen, layout);
    }
    out_ += "\x1b[?2026l";
    send(out_);
    remember(screen, layout);
}

void TerminalHost::holdWhileTooSmall(const Screen& screen) {
    while (tooSmall_) {
        // The terminal only for its hangup: its keys wait unread. A terminal that is not the
        // controlling one sends no SIGHUP when it goes.
        std::array<pollfd, 2> fds{{{STDIN_FILENO, 0, 0}, {signalPipe(), POLLIN, 0}}};
        setWaiting(true);
        const int ready = ::poll(fds.data(), fds.size(), -1);
        setWaiting(false);
        if (ready < 0 && errno != EINTR)
            throw HostError{std::string("cannot wait for the terminal: ") + std::strerror(errno)};
        const bool repaint = takeSignals();
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) throw ProgramExit{128 + SIGHUP};
        if (repaint) present(screen);
    }
}

void TerminalHost::pump(KeyQueue& keys, const Screen& screen) {
    takeSignals();
    if (tooSmall_) present(screen);
    holdWhileTooSmall(screen);
    readKeys(keys, screen);
    if (busyFrames_.due(SteadyClock::now()) || repaintAll_) present(screen);
    holdWhileTooSmall(screen);
}

void TerminalHost::wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) {
    const std::uint64_t typedBefore = keys.typedCount();
    const std::uint64_t pressesBefore = keys.pressCount();
    takeSignals();
    present(screen);
    holdWhileTooSmall(screen);
    readKeys(keys, screen);
    present(screen);
    while (keys.typedCount() == typedBefore && keys.pressCount() == pressesBefore) {
        int timeout = -1;
        if (deadline) {
            timeout = clock_.millisecondsUntil(*deadline);
            if (timeout == 0) return;
        }
        if (decoder_.pending()) {
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - lastByte_).count();
            const int escapeLeft = std::max(0, decoder_.quietLimitMs() - static_cast<int>(waited));
            timeout = timeout < 0 ? escapeLeft : std::min(timeout, escapeLeft);
        }
        std::array<pollfd, 2> fds{{{STDIN_FILENO, POLLIN, 0}, {signalPipe(), POLLIN, 0}}};
        setWaiting(true);
        const int ready = ::poll(fds.data(), fds.size(), timeout);
        setWaiting(false);
        if (ready < 0 && errno != EINTR)
            throw HostError{std::string("cannot wait for the terminal: ") + std::strerror(errno)};
        const bool repaint = takeSignals();
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) throw ProgramExit{128 + SIGHUP};
        if (repaint) present(screen);
        holdWhileTooSmall(screen);
        readKeys(keys, screen);
        if (repaint || repaintAll_) {
            present(screen);
            if (!deadline) return;
        }
    }
    present(screen);
}

}  // namespace

std::unique_ptr<Host> makeTerminalHost() { return std::make_unique<TerminalHost>(); }

}  // namespace korvane
