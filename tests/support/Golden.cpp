/*
 * Compares a screen's picture with a stored PNG pixel by pixel and gathers what it finds in one
 * report, so an empty report means a match. A difference in size, differing pixels and a HostError
 * caught on the way all end on the same path, which writes the actual picture and names it in the
 * report.
 */
#include "Golden.h"

#include <cstdlib>
#include <sstream>

#include "hosts/common/PngFile.h"
#include "platform/ProgramExit.h"

namespace korvane::testing {

std::string compareWithGolden(const Screen& screen, const std::string& goldenPath) {
    const IndexedFrame frame = screen.frame();
    const char* update = std::getenv("KORVANE_UPDATE_GOLDEN");
    // An update returns before any comparison, so it gives "" whatever the old file held.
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
                    // Counting goes on after the eighth listed pixel: 20 differences give eight
                    // entries, then "20 pixels differ".
                    ++differing;
                }
            }
            if (differing) report << differing << " pixels differ";
        }
    } catch (const HostError& e) {
        report << e.message;
    }
    if (!report.str().empty()) {
        // Drops the last four characters, so the path must end in ".png": "title.png" becomes
        // "title.actual.png".
        const std::string actualPath = goldenPath.substr(0, goldenPath.size() - 4) + ".actual.png";
        writeIndexedPng(actualPath, frame);
        report << " (picture written to " << actualPath << ")";
    }
    return report.str();
}

}  // namespace korvane::testing
