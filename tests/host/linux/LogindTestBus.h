#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "tests/host/fixtures/MockBus.h"
#include "tests/host/linux/TestSupport.h"

// The private buses of this test program, with the logind mock; they start
// before the first test and serve all of them.
LogindMockBus& testBus();

// A test on a fresh logind mock.
class LogindTest : public testing::Test {
protected:
    void SetUp() override;
    DBusMock& logind() { return *testBus().logind(); }
};
