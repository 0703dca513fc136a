#pragma once

#include <QString>

namespace tq {

// A pseudo-terminal pair (posix_openpt). The master end stays with its owner
// (the simulator, a test); the slave path is what a serial program opens.
// The master is non-blocking and in raw mode, so bytes pass unchanged.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Creates the pair; on failure returns false and says why in `error`.
    bool open(QString* error = nullptr);
    void close();
    bool isOpen() const { return masterFd_ >= 0; }

    int masterFd() const { return masterFd_; }
    QString slavePath() const { return slavePath_; }

    // Non-blocking I/O on the master; -1 when nothing could be moved.
    int read(char* buffer, int length);
    int write(const char* data, int length);

    // Keeps the slave side open from this process too, so that the line
    // survives the other end closing it (a real module does not hang up
    // when the PC closes its port).
    bool holdSlaveOpen();
    // Drops what the master wrote and nobody on the slave side has read yet
    // (needs the slave held open); true on success.
    bool discardSlaveInput();
    // Whether a program other than the hold has the slave open: the hold is
    // closed for a moment, and the master then shows a hang-up exactly when
    // no other slave descriptor is left. False without a hold.
    bool slaveOpenElsewhere();

private:
    int masterFd_ = -1;
    int slaveHoldFd_ = -1;
    QString slavePath_;
};

}  // namespace tq
