#pragma once

#include <QtGlobal>

#include "console/linearbiter.h"

namespace tq::Reply {

// Every value PendingReply takes: what the next reply is decoded into. Each
// code has at most one decode (ReplyDispatcher::RegisterDecode refuses a
// second).
enum Code : qint32 {
    LinkLent = ReplyChain::Lent,    // another client holds the line; nothing is handled
    LogOnly = ReplyChain::LogOnly,  // the reply is only logged (writes, restart)
    CommReset = 4,
    InputType = 7,
    HardwareId = 8,
    Offset = 9,
    Baud = 10,
    StationAddress = 13,
    Channel5 = 14,
    Channel6 = 15,
    Channel7 = 16,
    Channel8 = 17,
    DeviceTemperature = 18,
    ChannelEnable = 21,
    Channel1 = 22,
    Channel2 = 23,
    Channel3 = 24,
    Channel4 = 25,
    AllChannels = 26,
    InputSource = 28,
    Mode = 29,
    UpperLimit = 30,
    LowerLimit = 31,
    StopBits = 34,
    Parity = 35,
};

}  // namespace tq::Reply
