/*
 * Builds the Linux services over one X connection and the given buses, and ties that connection to
 * the event loop. Every time the loop is about to block, x_ is told so, until the destructor cuts
 * that hook. Members are built in declaration order, so x_ exists before input_, power_ and
 * processes_ take it by reference.
 */
#include "platform/host/linux/LinuxServices.h"

#include <QAbstractEventDispatcher>

#include "platform/host/linux/Buses.h"
#include "platform/host/linux/LinuxClock.h"
#include "platform/host/linux/LinuxPowerManager.h"
#include "platform/host/linux/LinuxShell.h"
#include "platform/host/linux/LinuxVersion.h"
#include "platform/host/linux/LogindWake.h"
#include "platform/host/linux/X11Processes.h"
#include "platform/host/linux/X11UserInput.h"
#include "platform/host/linux/XConnection.h"

LinuxServices::LinuxServices(Buses& buses)
    : x_(std::make_unique<XConnection>()),
      clock_(std::make_unique<LinuxClock>()),
      input_(std::make_unique<X11UserInput>(*x_)),
      power_(std::make_unique<LinuxPowerManager>(buses, *x_)),
      shell_(std::make_unique<LinuxShell>(buses)),
      processes_(std::make_unique<X11Processes>(*x_)),
      wake_(std::make_unique<LogindWake>(buses.system)),
      version_(std::make_unique<LinuxVersion>())
{
    // A pass asks the pointer, the idle time and the frontmost application
    // in one wake of the loop: one read of the X socket serves them all.
    if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance())
        wakes_ = QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, [x = x_.get()] { x->nextWake(); });
}

// The hook's lambda holds only a bare pointer to x_.
LinuxServices::~LinuxServices()
{
    // Cut before the members go, so the loop can no longer call into an X connection being
    // destroyed.
    QObject::disconnect(wakes_);
}

void LinuxServices::setCommandWait(NestedWait wait)
{
    shell_->setNestedWait(std::move(wait));
}

ShellService& LinuxServices::shell() { return *shell_; }

// Pointer position and idle time are both answered by the one X11UserInput.
PointerScreenService& LinuxServices::pointer() { return *input_; }
IdleTimeService& LinuxServices::idle() { return *input_; }
