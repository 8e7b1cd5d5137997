#include "RecordingHost.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/ShownBytes.h"
#include "platform/ProgramExit.h"

namespace korvane::recording {

std::unique_ptr<Writer> createRecording(const std::string& path, std::string_view programVersion) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "w");
    if (!file) {
        const int error = errno;  // before the name is escaped, which may allocate
        std::fprintf(stderr, "korvane: cannot create recording %s: %s\n", shownBytes(path).c_str(),
                     std::strerror(error));
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    auto writer = std::make_unique<Writer>(file, programVersion);
    if (!writer->failed().empty()) {
        std::fprintf(stderr, "korvane: cannot write recording %s: %s\n", shownBytes(path).c_str(),
                     writer->failed().c_str());
        return nullptr;
    }
    return writer;
}

RecordingHost::RecordingHost(Host& inner, std::unique_ptr<Writer> writer, std::string name, KeysClock* keysClock)
    : inner_(inner), keysClock_(keysClock), writer_(std::move(writer)), name_(std::move(name)) {}

void RecordingHost::checkWriter() {
    if (reported_ || writer_->failed().empty()) return;
    reported_ = true;
    std::fprintf(stderr, "korvane: the recording %s stopped: %s\n", shownBytes(name_).c_str(),
                 writer_->failed().c_str());
}

Ticks RecordingHost::now() {
    const Ticks reading = inner_.now();
    writer_->now(reading);
    checkWriter();
    return reading;
}

// Runs the inner call on the inner queue and hands what it put there on to the program's
// queue; a call that ends the run becomes the recording's last call.
template <typename Inner, typename Record>
void RecordingHost::pass(KeyQueue& keys, Inner inner, Record record) {
    Handover h;
    try {
        inner();
    } catch (const ProgramExit& e) {
        h.end = Handover::End::Exit;
        h.exitStatus = e.status;
        record(h);
        throw;
    } catch (const HostError& e) {
        h.end = Handover::End::Fail;
        h.failure = e.message;
        record(h);
        throw;
    }
    keys_.clear();
    while (!innerKeys_.empty())
        keys_.push_back(innerKeys_.pop());
    // The inner queue was empty after the last call, so keys beyond its capacity were lost
    // there; the program's queue is full after those it kept, and loses as many.
    h.drops = static_cast<std::uint32_t>(innerKeys_.typedCount() - typedSeen_ - keys_.size());
    typedSeen_ = innerKeys_.typedCount();
    presses_.clear();
    if (innerKeys_.pressCount() != pressesSeen_) {
        const PointerPress last = innerKeys_.takePress().value_or(PointerPress{});
        presses_.assign(static_cast<std::size_t>(std::min<std::uint64_t>(innerKeys_.pressCount() - pressesSeen_, 255)),
                        last);
        pressesSeen_ = innerKeys_.pressCount();
    }
    for (KeyValue key : keys_)
        keys.push(key);
    for (std::uint32_t i = 0; i < h.drops; ++i)
        keys.push(KeyValue::character(' '));
    for (PointerPress p : presses_)
        keys.press(p);
    h.keys = keys_;
    h.presses = presses_;
    // When the keys came, for a replay at the recorded pace.
    if (!h.empty()) h.clockAfter = keysClock_ ? keysClock_->keysCame() : inner_.now();
    record(h);
}

void RecordingHost::pump(KeyQueue& keys, const Screen& screen) {
    pass(
        keys, [&] { inner_.pump(innerKeys_, screen); }, [&](const Handover& h) { writer_->pump(h); });
    checkWriter();
}

void RecordingHost::wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) {
    // The user may take long: what came before is on the disk meanwhile.
    if (!deadline) writer_->flush();
    pass(
        keys, [&] { inner_.wait(innerKeys_, screen, deadline); },
        [&](const Handover& h) { writer_->wait(deadline, h); });
    checkWriter();
}

void RecordingHost::finish() {
    writer_->finish();
    checkWriter();
}

}  // namespace korvane::recording
