// libFuzzer target: the recording reader takes any text, whole or read as a stream in pieces
// of any size, and answers with the same recording, kept in a small multiple of its size, or
// with the same RecordingError at a place inside the text; nothing else. A recording it reads
// and the writer writes again reads as the same calls.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

#include "Trickle.h"
#include "hosts/recording/Recording.h"

namespace {

using namespace korvane::recording;

using korvane::fuzz::require;
using korvane::fuzz::Trickle;

// Walking a billion repeated calls takes long; their count is checked without walking them.
constexpr std::uint64_t WalkedCalls = 20000;

// The calls as a replay sees them, with the clock they read and their deadlines whole.
std::string walk(const Recording& recording, bool all) {
    std::string out;
    Recording::Cursor at;
    Recording::Next call;
    while ((all || at.calls < WalkedCalls) && recording.next(at, call)) {
        require(call.line >= 2 && call.line < recording.endLine);
        require(call.clock >= 0 && call.clock <= MaxTicks);
        out += std::to_string(static_cast<int>(call.call.kind));
        if (call.call.kind == CallKind::Now) out += "@" + std::to_string(call.clock);
        if (call.call.kind == CallKind::WaitUntil) out += "<" + std::to_string(call.clock + call.call.deadline);
        const Handover& h = call.handover;
        require(h.keys.size() <= korvane::KeyQueue::Capacity);
        require(h.drops == 0 || h.keys.size() == korvane::KeyQueue::Capacity);
        for (korvane::KeyValue key : h.keys)
            out += keyText(key) + ",";
        for (korvane::PointerPress p : h.presses) {
            require(p.x >= 0 && p.x < 640 && p.y >= 0 && p.y < 400);
            out += std::to_string(p.x) + "/" + std::to_string(p.y) + ",";
        }
        if (h.drops) out += "drop" + std::to_string(h.drops);
        if (h.end == Handover::End::Exit) out += "exit" + std::to_string(h.exitStatus);
        if (h.end == Handover::End::Fail) out += "fail" + std::string(h.failure);
        if (!h.empty()) out += "@" + std::to_string(at.clock);
        out += ';';
    }
    if (all) require(at.calls == recording.callCount);
    return out;
}

std::string rewritten(const Recording& recording) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* memory = ::open_memstream(&buffer, &size);
    require(memory != nullptr);
    {
        Writer writer(memory, recording.programVersion);
        Recording::Cursor at;
        Recording::Next call;
        while (recording.next(at, call)) {
            Handover h = call.handover;
            if (!h.empty()) h.clockAfter = at.clock;
            switch (call.call.kind) {
                case CallKind::Now:
                    writer.now(call.clock);
                    break;
                case CallKind::Pump:
                    writer.pump(h);
                    break;
                case CallKind::Wait:
                    writer.wait(std::nullopt, h);
                    break;
                case CallKind::WaitUntil:
                    writer.wait(call.clock + call.call.deadline, h);
                    break;
            }
        }
        writer.finish();
        require(writer.failed().empty());
    }
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

std::string describe(const RecordingError& error) {
    return "error " + std::to_string(error.line) + ":" + std::to_string(error.column) + " " + error.what();
}

// The text with its end line's checksum made true, so that edits reach past the checksum.
std::string resealed(std::string_view text) {
    const std::size_t end = text.rfind("\nend ");
    if (end == std::string_view::npos) return std::string(text);
    const std::size_t count = text.find(' ', end + 5);
    if (count == std::string_view::npos) return std::string(text);
    char sum[9];
    std::snprintf(sum, sizeof sum, "%08x", checksumOf(ChecksumStart, text.substr(0, end + 1)));
    return std::string(text.substr(0, count + 1)) + sum + "\n";
}

void check(std::string_view text) {
    const std::size_t size = text.size();
    std::size_t lines = 1;
    for (char c : text)
        lines += c == '\n';
    std::string whole, streamed;
    try {
        const Recording recording = parseRecording(text);
        require(recording.callCount <= MaxCalls);
        require(recording.bytesUsed() <= 16 * size + 64);
        whole = walk(recording, recording.callCount <= WalkedCalls);
        if (recording.callCount <= WalkedCalls) require(walk(parseRecording(rewritten(recording)), true) == whole);
    } catch (const RecordingError& error) {
        require(error.line <= lines);
        require(error.line == 0 || (error.column >= 1 && error.column <= size + 1));
        for (char c : std::string_view(error.what()))
            require(c >= 0x20 && c < 0x7F);
        whole = describe(error);
    }
    Trickle pieces(text, size % 7 + 1);
    std::istream in(&pieces);
    try {
        const Recording recording = parseRecording(in);
        streamed = walk(recording, recording.callCount <= WalkedCalls);
    } catch (const RecordingError& error) {
        streamed = describe(error);
    }
    require(streamed == whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check(text);
    check(resealed(text));
    return 0;
}
