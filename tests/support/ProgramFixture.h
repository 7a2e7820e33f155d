#pragma once

#include <gtest/gtest.h>

#include "tests/support/Program.h"

// A test with a program that is started before the test body runs.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { program.start(); }

    Program program;
    App& app() const { return program.app(); }
    WindowPreferences& mainWindow() const { return program.mainWindow(); }
};
