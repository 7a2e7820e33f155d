#pragma once

#include <functional>

#include <QEventLoop>

// How a command that runs to its end waits for the system (the lock for the
// screen locker): `arrange` wires the nested loop it is given to end when the
// wait is over, and the runner returns once that loop has ended. The host
// runs it as a nested loop of its own event loop, so that a quit ends it.
using NestedWait = std::function<void(const std::function<void(QEventLoop&)>& arrange)>;

// Where no host loop is given: a loop of its own, user input waiting for its end.
inline void waitInOwnLoop(const std::function<void(QEventLoop&)>& arrange)
{
    QEventLoop loop;
    arrange(loop);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
