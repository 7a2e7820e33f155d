#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "tests/host/fixtures/XvfbSession.h"
#include "tests/host/linux/TestSupport.h"

// The X display of this test program: Xvfb with openbox, started before the
// first test, DISPLAY pointing at it. The D-Bus buses point nowhere, so
// services that also use D-Bus run without it.
XvfbSession& testDisplay();

class XConnection;

// How many requests `work` sends on the services' connection.
int requestsDuring(XConnection& x, const std::function<void()>& work);

// One question and its answer on the services' connection: every event the
// server sent it before answering lies in the connection's queue then.
void roundTrip(XConnection& x);
