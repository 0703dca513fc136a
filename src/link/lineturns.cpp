#include "link/lineturns.h"

namespace tq {

namespace {

class OwnLineTurns final : public LineTurns {
public:
    void requestTurn(std::function<void()> granted) override {
        if (granted) granted();
    }
    void endTurn() override {}
};

}  // namespace

LineTurns& LineTurns::OwnLine() {
    // Holds nothing: one serves every line of its own.
    static OwnLineTurns own;
    return own;
}

}  // namespace tq
