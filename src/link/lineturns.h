#pragma once

#include <functional>

namespace tq {

// A line shared with others is used in turns: `granted` runs when the
// caller's turn begins (perhaps within the call), and endTurn() gives the line
// back, or withdraws a turn still asked for. A line of one's own has nobody
// to wait for: OwnLine() grants every turn at once.
class LineTurns {
public:
    virtual ~LineTurns() = default;
    virtual void requestTurn(std::function<void()> granted) = 0;
    virtual void endTurn() = 0;

    static LineTurns& OwnLine();
};

}  // namespace tq
