#pragma once

namespace tq::sim {

// Ends the Qt event loop of the application on SIGINT and SIGTERM, through
// the loop itself, so that destructors run (the simulator removes its link).
void QuitOnTerminationSignals();

}  // namespace tq::sim
