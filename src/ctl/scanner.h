#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "link/modulelink.h"
#include "module/configplan.h"
#include "module/modulesession.h"

namespace tq::ctl {

class ToolContext;

// A module that answered: where and what.
struct FoundModule {
    QString port;
    LineSettings line;
    int station = 0;
    quint16 hardwareId = 0;
};

// The module's baud texts that the PC side can use, fastest last.
QStringList BaudTextsOnPc();

// Looks for modules on one link, one line setting at a time.
class Scanner {
public:
    using Found = std::function<void(const std::optional<FoundModule>& module)>;

    Scanner(ModuleLink& link, TransactionOptions options) : link_(link), options_(options) {}

    // At `line`: the probe to station 00 (framed by its length), then the
    // station and hardware ID of whichever module answered; with `station`
    // above 0 a read of that station's hardware ID instead. Nothing when no
    // module answers or the port does not open at `line`.
    std::optional<FoundModule> probe(const LineSettings& line, int station = 0);
    // The same on the event loop: the port (re)opened at `line` first, then
    // `found` called once, so that probes of several links can run at once.
    void startProbe(const LineSettings& line, int station, Found found);
    // (Re)opens the port at `line` unless it is open there already; false
    // when it does not open.
    bool openAt(const LineSettings& line);
    // True when the port opened at the last probe.
    bool portOpened() const { return portOpened_; }
    // True when the last probe to station 00 got bytes that were no reply
    // (a bad CRC, a broken frame): the sign of several modules answering it
    // at once.
    bool repliesCollided() const { return collided_; }

private:
    ModuleLink& link_;
    TransactionOptions options_;
    bool portOpened_ = true;
    bool collided_ = false;
    std::unique_ptr<ModuleSession> session_;
};

}  // namespace tq::ctl
