// A host that passes every call on to another and writes down what that host answered, so
// that the session can be played again exactly. The host it wraps never knows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Recording.h"
#include "platform/Host.h"
#include "platform/KeyQueue.h"

namespace korvane::recording {

// The clock's reading when a call's keys came. A host that replays a recording knows it
// without a call of the seam, which its replay would take for one of the program's.
class KeysClock {
  public:
    virtual Ticks keysCame() = 0;

  protected:
    ~KeysClock() = default;
};

class RecordingHost final : public Host {
  public:
    // `name` is the file's name, for the one line that says the recording stopped. Without a
    // `keysClock` the inner host's now() says when keys came.
    RecordingHost(Host& inner, std::unique_ptr<Writer> writer, std::string name, KeysClock* keysClock = nullptr);

    Ticks now() override;
    void pump(KeyQueue& keys, const Screen& screen) override;
    void wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) override;

    // The end line, once the run has ended.
    void finish();

  private:
    template <typename Inner, typename Record>
    void pass(KeyQueue& keys, Inner inner, Record record);
    void checkWriter();

    Host& inner_;
    KeysClock* keysClock_;
    std::unique_ptr<Writer> writer_;
    std::string name_;
    bool reported_ = false;
    // The inner host's queue, lasting as long as this host: a host may keep the queue it was
    // given between calls, to put keys that arrive in between.
    KeyQueue innerKeys_;
    std::uint64_t typedSeen_ = 0, pressesSeen_ = 0;
    std::vector<KeyValue> keys_;
    std::vector<PointerPress> presses_;
};

// Opens FILE for a new recording, or says in one line why it cannot and returns null.
std::unique_ptr<Writer> createRecording(const std::string& path, std::string_view programVersion);

}  // namespace korvane::recording
