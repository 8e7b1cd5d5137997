// A test suite on an X server of its own, started once for the suite: skipped, not failed,
// where Xvfb or the tools that drive it are missing. `Base` is ::testing::Test or a
// TestWithParam; the screen is 1024 x 768 unless the suite needs another shape.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "XvfbSession.h"

namespace korvane::xvfb {

template <typename Base = ::testing::Test, int Width = 1024, int Height = 768>
class OnXvfb : public Base {
  protected:
    static constexpr int ScreenWidth = Width, ScreenHeight = Height;

    static void SetUpTestSuite() { server_ = startTestServer(ScreenWidth, ScreenHeight, missing_); }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        if (!missing_.empty()) GTEST_SKIP() << missing_ << " is not installed";
        ASSERT_TRUE(server_ && server_->running()) << "Xvfb did not start";
    }

    std::string display() const { return server_->display(); }

    static inline std::string missing_;
    static inline std::unique_ptr<Server> server_;
};

using SuiteOnXvfb = OnXvfb<>;

}  // namespace korvane::xvfb
