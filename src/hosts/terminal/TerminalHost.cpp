// The terminal host: the PC's screen in a terminal, keys from its input in raw mode, the
// time of day from the system clock. Waiting happens in poll() on the terminal and on the
// pipe the signal handlers write into, so an idle game costs no CPU.
#include "TerminalHost.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "CellGrid.h"
#include "Detection.h"
#include "Geometry.h"
#include "KeyDecoder.h"
#include "Painters.h"
#include "TerminalSession.h"
#include "common/WallClock.h"
#include "platform/Clock.h"
#include "platform/KeyQueue.h"
#include "platform/ProgramExit.h"
#include "platform/Screen.h"

namespace korvane {
namespace {

using namespace terminal;
using SteadyClock = std::chrono::steady_clock;

// The screen's changes go out at most this often while the program is busy.
constexpr auto FrameInterval = std::chrono::milliseconds(33);

// Where a terminal does not give its pixel size, a common cell size for sizing sixels.
constexpr int GuessedCellWidth = 10, GuessedCellHeight = 20;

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
    void detect();
    void readSize();
    // Handles what the signal handlers sent; true when the terminal must be repainted.
    bool takeSignals();
    void readKeys(KeyQueue& keys);
    void present(const Screen& screen);
    void presentTooSmall(int needColumns, int needRows);
    void send(const std::string& bytes);

    ChafaTermInfo* termInfo_ = nullptr;
    PixelMode pixelMode_ = PixelMode::Symbols;
    ColourDepth depth_ = ColourDepth::Direct;
    TerminalSize size_;
    KeyDecoder decoder_;
    CellGrid grid_;
    std::unique_ptr<PicturePainter> picture_;
    std::string out_;

    const WallClock clock_;
    SteadyClock::time_point lastByte_;
    SteadyClock::time_point lastFrame_;

    bool repaintAll_ = true;
    bool tooSmall_ = false;
    bool lost_ = false;  // the terminal went away: nothing more is written
    std::uint64_t shownVersion_ = 0;
    ScreenMode shownMode_ = ScreenMode::Text80;
    CursorOverlay shownCursor_;
};

TerminalHost::TerminalHost() {
    lastFrame_ = SteadyClock::now() - FrameInterval;

    // libchafa would start a pool of threads; the program keeps to one.
    chafa_set_n_threads(1);
    detect();
    beginSession(STDIN_FILENO, STDOUT_FILENO);
    readSize();
    out_.reserve(64 * 1024);
}

TerminalHost::~TerminalHost() {
    picture_.reset();
    endSession();
    if (termInfo_) chafa_term_info_unref(termInfo_);
}

void TerminalHost::detect() {
    // Checked before the terminal is taken, so that a bad value is one line on a sane terminal.
    TerminalTraits traits;
    const std::string_view term = environment("TERM");
    traits.insideMultiplexer = !environment("TMUX").empty() || startsWith(term, "tmux") || startsWith(term, "screen");

    gchar** envp = g_get_environ();
    termInfo_ = chafa_term_db_detect(chafa_term_db_get_default(), envp);
    g_strfreev(envp);
    traits.kitty = chafa_term_info_have_seq(termInfo_, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1);
    traits.sixels = chafa_term_info_have_seq(termInfo_, CHAFA_TERM_SEQ_BEGIN_SIXELS);

    const std::string_view colorterm = environment("COLORTERM");
    if (colorterm == "truecolor" || colorterm == "24bit" ||
        chafa_term_info_have_seq(termInfo_, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) {
        depth_ = ColourDepth::Direct;
    } else if (chafa_term_info_have_seq(termInfo_, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256)) {
        depth_ = ColourDepth::Indexed256;
    } else {
        depth_ = ColourDepth::Indexed16;
    }

    const auto mode = choosePixelMode(environment("KORVANE_TERMINAL_GRAPHICS"), traits);
    if (!mode) throw HostError{"KORVANE_TERMINAL_GRAPHICS must be symbols, sixels or kitty"};
    pixelMode_ = *mode;
    // A mode the user asked for that the terminal database does not list still needs its sequences.
    chafa_term_info_supplement(termInfo_, chafa_term_db_get_fallback_info(chafa_term_db_get_default()));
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
            if (signal == SIGWINCH || signal == SIGCONT) {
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

void TerminalHost::readKeys(KeyQueue& keys) {
    std::array<char, 256> buffer{};
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        decoder_.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)), keys);
        lastByte_ = SteadyClock::now();
    }
    if (decoder_.pending())
        decoder_.quiet(
            static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - lastByte_).count()),
            keys);
    if (decoder_.takeRepaintRequest()) repaintAll_ = true;
    if (decoder_.takeSuspendRequest()) {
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
    std::array<std::string, 3> lines{
        "Please make the terminal larger.",
        "This screen needs at least " + std::to_string(needColumns) + " x " + std::to_string(needRows) + ";",
        "it is " + std::to_string(size_.columns) + " x " + std::to_string(size_.rows) + " now. The game waits.",
    };
    out_ += "\x1b[0m\x1b[2J\x1b[?25l";
    const int top = std::max(0, (size_.rows - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string& line = lines[i];
        if (static_cast<int>(line.size()) > size_.columns) line.resize(static_cast<std::size_t>(size_.columns));
        appendCursorTo(out_, (size_.columns - static_cast<int>(line.size())) / 2, top + static_cast<int>(i));
        out_ += line;
    }
}

void TerminalHost::present(const Screen& screen) {
    const CursorOverlay cursor = screen.cursor();
    const bool cursorMoved = cursor.visible != shownCursor_.visible || cursor.x != shownCursor_.x ||
                             cursor.y != shownCursor_.y || cursor.colour != shownCursor_.colour;
    if (screen.mode() != shownMode_) repaintAll_ = true;
    if (!repaintAll_ && screen.version() == shownVersion_ && !cursorMoved) return;
    if (lost_) return;

    out_.clear();
    out_ += "\x1b[?2026h";
    const bool graphics = screen.mode() != ScreenMode::Text80;
    const std::optional<CellArea> area =
        graphics ? fitPicture(size_) : placeText(size_, screen.textColumns(), Screen::TextRows);
    if (!area) {
        if (repaintAll_ || !tooSmall_) {
            if (graphics) {
                presentTooSmall(MinPictureColumns, MinPictureRows);
            } else {
                presentTooSmall(screen.textColumns(), Screen::TextRows);
            }
        }
        tooSmall_ = true;
    } else {
        if (repaintAll_ || tooSmall_ || !(grid_.area() == *area)) {
            // Kitty keeps images until told; the alternate screen's text goes with the clear.
            if (pixelMode_ == PixelMode::Kitty) out_ += "\x1b_Ga=d,d=A\x1b\\";
            out_ += "\x1b[0m\x1b[2J";
            grid_.reset(*area);
        }
        tooSmall_ = false;
        bool showCursor = false;
        int cursorColumn = 0, cursorRow = 0;
        if (!graphics) {
            drawText(screen, depth_, grid_);
            grid_.appendChangedRows(depth_, out_);
            const int cellWidth = 640 / screen.textColumns();
            showCursor = cursor.visible;
            cursorColumn = area->left + cursor.x / cellWidth;
            cursorRow = area->top + (cursor.y + cursor.height - 1) / 16;
        } else {
            if (!picture_) picture_ = std::make_unique<PicturePainter>(pixelMode_, depth_);
            const IndexedFrame frame = screen.frame();
            if (pixelMode_ == PixelMode::Symbols) {
                picture_->drawSymbols(screen, grid_);
                grid_.appendChangedRows(depth_, out_);
                // The typing cursor is too thin for symbols: the terminal's own cursor shows it.
                showCursor = cursor.visible;
                cursorColumn = area->left + cursor.x * area->columns / frame.width;
                cursorRow = area->top + std::min(area->rows - 1, cursor.y * area->rows / frame.height);
            } else {
                int cellWidth = GuessedCellWidth, cellHeight = GuessedCellHeight;
                if (size_.pixelWidth > 0 && size_.pixelHeight > 0) {
                    cellWidth = std::max(1, size_.pixelWidth / size_.columns);
                    cellHeight = std::max(1, size_.pixelHeight / size_.rows);
                }
                if (pixelMode_ == PixelMode::Kitty) out_ += "\x1b_Ga=d,d=A\x1b\\";
                picture_->drawImage(frame, cursor, *area, cellWidth, cellHeight, termInfo_, out_);
            }
        }
        if (showCursor) {
            appendCursorTo(out_, cursorColumn, cursorRow);
            out_ += "\x1b[?25h";
        } else {
            out_ += "\x1b[?25l";
        }
    }
    out_ += "\x1b[?2026l";
    send(out_);
    repaintAll_ = false;
    shownVersion_ = screen.version();
    shownMode_ = screen.mode();
    shownCursor_ = cursor;
    lastFrame_ = SteadyClock::now();
}

void TerminalHost::pump(KeyQueue& keys, const Screen& screen) {
    takeSignals();
    readKeys(keys);
    if (SteadyClock::now() - lastFrame_ >= FrameInterval) present(screen);
}

void TerminalHost::wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) {
    const std::uint64_t typedBefore = keys.typedCount();
    takeSignals();
    readKeys(keys);
    present(screen);
    while (keys.typedCount() == typedBefore) {
        int timeout = -1;
        if (deadline) {
            timeout = clock_.millisecondsUntil(*deadline);
            if (timeout == 0) return;
        }
        if (decoder_.pending()) {
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - lastByte_).count();
            const int escapeLeft = std::max(0, KeyDecoder::EscapeTimeoutMs - static_cast<int>(waited));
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
        readKeys(keys);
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
