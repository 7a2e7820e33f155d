#include "tests/host/linux/TestSupport.h"

#include <QCoreApplication>
#include <sstream>

#include "tests/host/fixtures/TestProcess.h"

bool eventually(const std::function<bool()>& done, int timeoutMs)
{
    return waitFor(timeoutMs, done, [] { QCoreApplication::processEvents(); });
}

int mentions(const std::string& captured, const std::string& text)
{
    std::istringstream lines(captured);
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        count += line.find(text) != std::string::npos;
    return count;
}
