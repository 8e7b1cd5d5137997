#include "HeadlessRun.h"

#include <cstdlib>
#include <sstream>

#include "game/Game.h"
#include "hosts/common/PngFile.h"
#include "platform/ProgramExit.h"

namespace korvane::testing {

ScriptedPc::ScriptedPc(std::string_view script, double clockSeconds)
    : host(std::make_unique<HeadlessHost>(parseKeyScript(script), clockSeconds)), pc(std::make_unique<Pc>(*host)) {}

std::unique_ptr<ProgramRun> runProgram(std::string_view script, double clockSeconds) {
    auto run = std::unique_ptr<ProgramRun>(new ProgramRun{ScriptedPc(script, clockSeconds)});
    run->status = runToExit(*run->machine.pc);
    return run;
}

std::string rowText(const Screen& screen, int row) {
    std::string text;
    for (int column = 1; column <= screen.textColumns(); ++column) {
        text.push_back(static_cast<char>(screen.characterAt(row, column)));
    }
    return text;
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string row(const Screen& screen, int r) { return trimmed(rowText(screen, r)); }

std::string compareWithGolden(const Screen& screen, const std::string& goldenPath) {
    const IndexedFrame frame = screen.frame();
    const char* update = std::getenv("KORVANE_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        writeIndexedPng(goldenPath, frame);
        return {};
    }
    std::ostringstream report;
    try {
        const IndexedImage golden = readIndexedPng(goldenPath);
        if (golden.width != frame.width || golden.height != frame.height) {
            report << "size " << frame.width << "x" << frame.height << ", golden " << golden.width << "x"
                   << golden.height;
        } else {
            int differing = 0;
            for (int y = 0; y < frame.height; ++y) {
                for (int x = 0; x < frame.width; ++x) {
                    const int actual = frame.indices[y * frame.width + x];
                    const int expected = golden.at(x, y);
                    if (actual == expected) continue;
                    if (differing < 8)
                        report << "(" << x << "," << y << ") is " << actual << ", golden " << expected << "; ";
                    ++differing;
                }
            }
            if (differing) report << differing << " pixels differ";
        }
    } catch (const HostError& e) {
        report << e.message;
    }
    if (!report.str().empty()) {
        const std::string actualPath = goldenPath.substr(0, goldenPath.size() - 4) + ".actual.png";
        writeIndexedPng(actualPath, frame);
        report << " (picture written to " << actualPath << ")";
    }
    return report.str();
}

}  // namespace korvane::testing
